/*
 * Builds a session's calibration certificate as HTML, as an A4 PDF printed from that HTML, and as
 * CSV. The heading fields and the point table's heading and rows come from the same helpers, so
 * every form carries the same captions and values in the same order. Each caption and result word
 * is looked up by resource id in the requested language. CertificateHtml escapes every piece of
 * text before it goes into markup. WriteCertificatePdf lays that HTML out with QTextDocument onto
 * a QPdfWriter that writes into a QSaveFile.
 */
#include "calibration/Certificate.h"

#include "trend/CsvRow.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

// Fixed-point text with `decimals` places and never exponent notation: number(1.23456) gives
// "1.235", and number(21.46, 1) gives "21.5".
QString number(double value, int decimals = 3)
{
    return QString::number(value, 'f', decimals);
}

// Maps each listed PointAction to its caption in the given language; a value outside the listed
// cases leaves the switch and yields an empty string.
QString actionText(PointAction action, UiLanguage language)
{
    switch (action) {
    case PointAction::Check:
        return LoadResString(5434, language);
    case PointAction::Zero:
        return LoadResString(5435, language);
    case PointAction::Span:
        return LoadResString(5436, language);
    case PointAction::Reset:
        return LoadResString(5437, language);
    case PointAction::Percent0:
        return LoadResString(5438, language);
    case PointAction::Percent100:
        return LoadResString(5439, language);
    case PointAction::LineResistance:
        return LoadResString(5440, language);
    }
    return {};
}

// The pass or fail word, used both for each point's as-left verdict and for the session's overall
// result.
QString result(bool pass, UiLanguage language)
{
    return LoadResString(pass ? 5424 : 5425, language);
}

// The calendar date at the recording PC's UTC offset rather than in UTC: 23:30 UTC with an offset
// of 7200 seconds is 01:30 of the next day, so the next day's date is shown.
QString localDate(const QDateTime &time, int offset)
{
    return time.toOffsetFromUtc(offset).date().toString(Qt::ISODate);
}

// Empty text becomes the resource text 5433, so a blank field never prints as an empty cell.
QString orNotGiven(const QString &text, UiLanguage language)
{
    return text.isEmpty() ? LoadResString(5433, language) : text;
}

// The heading fields, in order: caption and value.
QList<QPair<QString, QString>> headingFields(const CalibrationSession &s, UiLanguage language)
{
    const auto t = [language](int id) { return LoadResString(id, language); };
    // Optional values without a field of their own also fall back to text 5433: the calibration
    // due date when it is invalid, and the ambient temperature when it is absent. The ambient
    // temperature is shown with one decimal and "°C".
    QList<QPair<QString, QString>> fields{
        {t(5401), s.certificateNumber()},
        {t(5403), s.model},
        {t(5404), s.serial},
        {t(5405), orNotGiven(s.hardwareVersion, language)},
        {t(5406), orNotGiven(s.firmwareVersion, language)},
        {t(5407), orNotGiven(s.location, language)},
        {t(5408), localDate(s.started, s.utcOffsetSeconds)},
        {t(5409), orNotGiven(s.technician, language)},
        {t(5410), QStringLiteral("%1 (%2)").arg(orNotGiven(s.reference.name, language),
                                                 orNotGiven(s.reference.serial, language))},
        {t(5411), s.reference.calibrationDue.isValid()
                      ? s.reference.calibrationDue.toString(Qt::ISODate)
                      : t(5433)},
        {t(5414), s.ambientC ? QStringLiteral("%1 °C").arg(number(*s.ambientC, 1)) : t(5433)},
        {t(5415), orNotGiven(s.notes, language)},
        {t(5426), result(s.pass(), language)},
        {t(5427), s.nextDue().toString(Qt::ISODate)},
    };
    return fields;
}

QStringList pointHeading(UiLanguage language)
{
    const auto t = [language](int id) { return LoadResString(id, language); };
    // This caption list must line up one to one with pointFields: twelve entries each, in the same
    // order, or the CSV columns and the HTML cells shift under the wrong captions.
    const QString percent = t(5432);
    return {t(5416), t(5417), t(5430), t(5418), t(5419),
            t(5420), QStringLiteral("%1 (%2)").arg(t(5420), percent), t(5421), t(5420),
            QStringLiteral("%1 (%2)").arg(t(5420), percent), QStringLiteral("%1 (%2)").arg(t(5422), percent),
            t(5423)};
}

QStringList pointFields(const CalibrationPoint &p, UiLanguage language)
{
    // Both errors are computed by the point itself; only the as-left error decides the result word
    // in the last column.
    const PointError found = p.foundError();
    const PointError left = p.leftError();
    // The unit "degC" is printed as "°C"; any other unit string is printed as stored.
    const QString unit = p.range.unit == QLatin1String("degC") ? QStringLiteral("°C") : p.range.unit;
    // Percent-of-span values get four decimals and everything else three; the reference and the
    // two means carry the unit, and the errors do not.
    return {QString::number(p.channel),
            p.rangeName,
            actionText(p.action, language),
            QStringLiteral("%1 %2").arg(number(p.reference), unit),
            QStringLiteral("%1 %2").arg(number(p.asFound.mean), unit),
            number(found.error),
            number(found.percentOfSpan, 4),
            QStringLiteral("%1 %2").arg(number(p.asLeft.mean), unit),
            number(left.error),
            number(left.percentOfSpan, 4),
            number(p.tolerancePercent),
            result(left.pass, language)};
}

// Every caption and value passes through here before it enters the markup, so a < or & in a note
// or a serial shows as text instead of being read as HTML.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString CertificateHtml(const CalibrationSession &s, UiLanguage language)
{
    const auto t = [language](int id) { return LoadResString(id, language); };
    QString html = QStringLiteral("<html><body style=\"font-size:10pt\">");
    html += QStringLiteral("<h1 style=\"font-size:16pt\">%1</h1>").arg(escaped(t(5400)));
    html += QStringLiteral("<table cellpadding=\"2\">");
    for (const auto &[caption, value] : headingFields(s, language)) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(escaped(caption), escaped(value));
    }
    html += QStringLiteral("</table>");
    // Uses the same local date as the heading's date field, so the expiry warning and the printed
    // date refer to the same day.
    const QDate day = s.started.toOffsetFromUtc(s.utcOffsetSeconds).date();
    if (s.reference.expiredOn(day))
        html += QStringLiteral("<p><b>%1</b></p>").arg(escaped(t(5412)));
    html += QStringLiteral("<h2 style=\"font-size:11pt\">%1</h2>").arg(escaped(t(5441)));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\""
                           " style=\"font-size:7.5pt\"><tr>");
    for (const QString &caption : pointHeading(language))
        html += QStringLiteral("<th>%1</th>").arg(escaped(caption));
    html += QStringLiteral("</tr>");
    // One row per point, in session order; with no points, the table holds only its heading row.
    for (const CalibrationPoint &p : s.points) {
        html += QStringLiteral("<tr>");
        for (const QString &field : pointFields(p, language))
            html += QStringLiteral("<td>%1</td>").arg(escaped(field));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p style=\"font-size:11pt\"><b>%1: %2</b></p>")
                .arg(escaped(t(5426)), escaped(result(s.pass(), language)));
    // Room to sign: who calibrated, who approved, each with a date.
    for (int caption : {5428, 5429}) {
        html += QStringLiteral("<p style=\"margin-top:18px\"><b>%1</b>&nbsp;&nbsp;%2: "
                               "________________________&nbsp;&nbsp;%3: ______________</p>")
                    .arg(escaped(t(caption)), escaped(t(5442)), escaped(t(5431)));
    }
    html += QStringLiteral("</body></html>");
    return html;
}

bool WriteCertificatePdf(const CalibrationSession &s, UiLanguage language, const QString &path,
                         QString *error)
{
    // QSaveFile writes to a temporary file, and `path` is replaced only by commit(), so a failure
    // before the commit leaves any existing file at `path` as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer lives in its own block so that it is destroyed, with its output complete in
        // `file`, before commit() runs.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // 300 dots per inch; the margins are in millimetres, 15 on each side of the portrait A4
        // page.
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("%1 %2").arg(LoadResString(5400, language),
                                                 s.certificateNumber()));
        pdf.setCreator(QStringLiteral("Tarvik"));
        QTextDocument document;
        // The PDF is exactly the markup of CertificateHtml, laid out by QTextDocument, which
        // spreads it over as many pages as it needs.
        document.setHtml(CertificateHtml(s, language));
        document.print(&pdf);
    }
    // On failure, `error` gets the reason and the temporary file does not replace `path`.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray CertificateCsv(const CalibrationSession &s, UiLanguage language)
{
    // These three bytes are the UTF-8 byte-order mark, placed before the first record.
    QByteArray csv("\xEF\xBB\xBF");
    // A one-field title record comes first, then one name, value record per heading field, in
    // headingFields order.
    csv += CsvRecord({LoadResString(5400, language)});
    for (const auto &[caption, value] : headingFields(s, language))
        csv += CsvRecord({caption, value});
    // An empty record separates the heading block from the point table.
    csv += CsvRecord({});
    csv += CsvRecord(pointHeading(language));
    for (const CalibrationPoint &p : s.points)
        csv += CsvRecord(pointFields(p, language));
    return csv;
}
