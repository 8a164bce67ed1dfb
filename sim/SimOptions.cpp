/*
 * Turns the simulator's command line into a SimOptions value, applies that value to a SimModule,
 * and renders one transcript line per exchange. ParseSimOptions checks each option as it reads it
 * and stops at the first bad one, so on Error the struct may already be partly filled. On Run it
 * holds only checked values. ApplySimOptions then touches the module only for optional fields that
 * were set, so the module keeps its own defaults for the rest. TranscriptLine stands apart from
 * both and only formats bytes for reading.
 */
#include "sim/SimOptions.h"

#include "link/TcpAddress.h"
#include "model/Catalogue.h"
#include "sim/SimModule.h"

#include <QCommandLineParser>

namespace {

// Joins the name of every Catalogue entry with ", " for the --model help and the unknown-model
// error. Each name is read as Latin-1 with its explicit size, so no terminator is needed.
QString catalogueNames()
{
    QStringList names;
    for (const CatalogueEntry &e : Catalogue)
        names << QString::fromLatin1(e.name.data(), qsizetype(e.name.size()));
    return names.join(QStringLiteral(", "));
}

// Appended after Qt's generated help only when --help is given. The fault syntax it describes is
// checked by SimFault::parse, not here.
const char *const FaultHelp = R"(
Faults (--fault, repeatable):  KIND[:KEY=VALUE,...]
  silence      no reply                    garble      mangled reply
  truncate     reply without its CR        chunks      reply in pieces: n=PIECES, gap=MS
  wrong-echo   a write echoes another value (text=TEXT)
  refuse       a data command is refused: reply=illegal (default) | invalid
  delay        the reply comes late: ms=MS
  drop         the line hangs up; the module is back on a new device after 500 ms
Which exchanges: cmd=TEXT (exact command, e.g. cmd=G01), item=N (data commands on item N),
  reads, writes, after=N (from exchange N+1 on), times=K (at most K times).
Examples: silence:item=5  silence:after=20  chunks:n=4,gap=10  refuse:item=16,reply=invalid

The first line of output is the device path, or with --tcp the address as a client names it
(tcp://HOST:PORT, the port really listened on when 0 was given). With --tcp one client is served
at a time, as by a serial device server in raw TCP mode: once it has sent something others are
refused until it has gone (one that has sent nothing gives way to the next); a drop fault closes
its connection and the server listens again after 500 ms. SIGINT or SIGTERM ends the program.
)";

// Accepts only text that parses fully as an int within [low, high], both ends inclusive. For
// example, "48" with 0..9999 gives 48, while "-1", "10000" or "4x" give nullopt.
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

SimOptionsResult ParseSimOptions(const QStringList &arguments, SimOptions &options, QString *text)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves one simulated I/O module on a pseudo-terminal, or over TCP (--tcp)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Catalogue model: %1 (default VQ7_UT5).")
                                       .arg(catalogueNames()),
                                   QStringLiteral("NAME"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Keeps a symlink to the device at PATH."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption tcp(
        QStringLiteral("tcp"),
        QStringLiteral("Serves over TCP at HOST:PORT (an IP address or localhost; port 0: any "
                       "free port) instead of on a pseudo-terminal, as a serial device server."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption optionCode(
        QStringLiteral("option-code"),
        QStringLiteral("UT8 option code: 16 settings, 32 node address, 48 both (default 48)."),
        QStringLiteral("N"));
    const QCommandLineOption firmware(QStringLiteral("firmware"),
                                      QStringLiteral("Firmware version text (default V3.00)."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption modelText(
        QStringLiteral("model-text"),
        QStringLiteral("Model name the module reports, if not the catalogue name."),
        QStringLiteral("TEXT"));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Paces every byte at 9600 baud, both ways."));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Switches a fault on (see below)."),
                                   QStringLiteral("FAULT"));
    const QCommandLineOption transcript(
        QStringLiteral("transcript"),
        QStringLiteral("Writes every command and reply with its time to FILE (- for stderr)."),
        QStringLiteral("FILE"));
    const QCommandLineOption delay(QStringLiteral("reply-delay"),
                                   QStringLiteral("Time from a command to its reply (default 3)."),
                                   QStringLiteral("MS"));
    const QCommandLineOption restart(QStringLiteral("restart-ms"),
                                     QStringLiteral("Silent time of a restart (default 1000)."),
                                     QStringLiteral("MS"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Reports channel CH open (broken sensor)."),
                                  QStringLiteral("CH"));
    parser.addOptions({help, model, link, tcp, optionCode, firmware, modelText, pace, fault,
                       transcript, delay, restart, open});

    // On any failure the caller gets the message followed by a "Try --help." line. A null text
    // pointer is allowed, and then only the result value reports the failure.
    const auto fail = [&](const QString &message) {
        if (text)
            *text = message + QStringLiteral("\nTry --help.");
        return SimOptionsResult::Error;
    };
    // Unknown options and missing option values end parsing here, before any value is checked.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help is tested before positional arguments and option values, so "--help --model bogus"
    // still returns Help.
    if (parser.isSet(help)) {
        if (text)
            *text = parser.helpText() + QString::fromLatin1(FaultHelp);
        return SimOptionsResult::Help;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"")
                        .arg(parser.positionalArguments().constFirst()));

    // The model keeps its default unless given. The name is stored before it is checked, so after
    // an Error options.model can hold the rejected name.
    if (parser.isSet(model)) {
        options.model = parser.value(model);
        if (!SimModule::IsCatalogueModel(options.model))
            return fail(QStringLiteral("unknown model \"%1\"; the models are %2")
                            .arg(options.model, catalogueNames()));
    }
    // Always assigned, and empty when --link is absent. An empty link is what lets --tcp pass the
    // exclusion test below.
    options.link = parser.value(link);
    if (parser.isSet(tcp)) {
        if (parser.isSet(link))
            return fail(QStringLiteral("--tcp and --link exclude each other"));
        QString address = parser.value(tcp);
        if (!IsTcpAddress(address))
            address.prepend(QStringLiteral("tcp://"));
        QString why;
        const auto parsed = ParseTcpAddress(address, &why, true);
        if (!parsed)
            return fail(QStringLiteral("bad --tcp address \"%1\": %2").arg(parser.value(tcp), why));
        // Stores the parsed address in its own text form, not the user's input.
        options.tcp = parsed->text();
    }
    if (parser.isSet(optionCode)) {
        // Any value from 0 to 9999 is accepted, not only the 16, 32 and 48 that the help names.
        options.optionCode = wholeNumber(parser.value(optionCode), 0, 9999);
        if (!options.optionCode)
            return fail(QStringLiteral("bad option code \"%1\"").arg(parser.value(optionCode)));
    }
    if (parser.isSet(firmware))
        options.firmware = parser.value(firmware);
    if (parser.isSet(modelText))
        options.modelText = parser.value(modelText);
    options.paced = parser.isSet(pace);
    // Faults are parsed and appended in command-line order. The first bad one stops parsing with
    // SimFault's own message.
    for (const QString &faultText : parser.values(fault)) {
        QString error;
        const auto parsed = SimFault::parse(faultText, &error);
        if (!parsed)
            return fail(error);
        options.faults << *parsed;
    }
    options.transcript = parser.value(transcript);
    if (parser.isSet(delay)) {
        // The check tests whether the optional is empty, not whether it is zero. So "--reply-delay
        // 0" is accepted and stored as 0, while "-5" or "x" fail.
        options.replyDelayMs = wholeNumber(parser.value(delay), 0, 60000);
        if (!options.replyDelayMs)
            return fail(QStringLiteral("bad reply delay \"%1\"").arg(parser.value(delay)));
    }
    if (parser.isSet(restart)) {
        options.restartMs = wholeNumber(parser.value(restart), 0, 60000);
        if (!options.restartMs)
            return fail(QStringLiteral("bad restart time \"%1\"").arg(parser.value(restart)));
    }
    // Each channel is range-checked as 1..MaxPoints but stored as the text given, and
    // ApplySimOptions converts it back with toInt. Repeats are kept, so "--open 3 --open 3" stores
    // "3" twice.
    for (const QString &ch : parser.values(open)) {
        if (!wholeNumber(ch, 1, SimModule::MaxPoints))
            return fail(QStringLiteral("bad channel \"%1\"").arg(ch));
        options.openChannels << ch;
    }
    return SimOptionsResult::Run;
}

// Expects options that ParseSimOptions returned Run for. Unset optionals leave the module as it
// is, but paced is always written, so this also switches pacing off. Faults are added in parse
// order.
void ApplySimOptions(const SimOptions &options, SimModule &module)
{
    if (options.optionCode)
        module.setOptionCode(*options.optionCode);
    if (options.firmware)
        module.setFirmware(*options.firmware);
    if (options.modelText)
        module.setModelText(*options.modelText);
    module.setPaced(options.paced);
    for (const SimFault &f : options.faults)
        module.addFault(f);
    if (options.replyDelayMs)
        module.setReplyDelay(*options.replyDelayMs);
    if (options.restartMs)
        module.setRestartMs(*options.restartMs);
    for (const QString &ch : options.openChannels)
        module.setChannelOpen(ch.toInt(), true);
}

QString TranscriptLine(const SimExchange &exchange, const QString &time)
{
    // CR becomes "<CR>". Any other byte below 0x20, or at 0x7f and above, becomes two lowercase
    // hex digits in angle brackets, so LF gives "<0a>" and 0xff gives "<ff>". Going through
    // unsigned char keeps high bytes from comparing as negative.
    const auto visible = [](const QByteArray &bytes) {
        QString out;
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '\r')
                out += QStringLiteral("<CR>");
            else if (u < 0x20 || u >= 0x7f)
                out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0'));
            else
                out += QLatin1Char(c);
        }
        return out;
    };
    QString reply;
    // A drop is checked first, so a dropped exchange reads "(line dropped)" whatever answered
    // says.
    if (exchange.dropped)
        reply = QStringLiteral("(line dropped)");
    else if (!exchange.answered)
        reply = QStringLiteral("(no reply)");
    else
        reply = visible(exchange.reply);
    // Layout is TIME, two spaces, "> " and the command, two spaces, "< " and the reply.
    return QStringLiteral("%1  > %2  < %3").arg(time, visible(exchange.command), reply);
}
