// tarvik-cli: identifies, reads, backs up, restores and verifies a module from a script.

#include "cli/CliOptions.h"
#include "cli/CliRun.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Answered before the toolkit starts.
    const CliParse parse = ParseCliArguments(arguments);
    switch (parse.action) {
    case CliParse::Action::Help:
        std::fputs(CliHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CliParse::Action::Version:
        std::fputs(CliVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CliParse::Action::Error:
        return ReportUsageError(parse.error, arguments);
    case CliParse::Action::Run:
        break;
    }
    return RunCli(parse.request, argv[0]);
}
