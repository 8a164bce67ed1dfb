#pragma once

// The whole-configuration transfer: Upload reads the connected module's configuration into the
// model and shows it; Download writes the model into the module, checking every echo.

// Module to model: the identity, the kind, the panel and the configuration of the kind. True when
// all of it was read; a failure has been told.
bool ConfigUpload();

#include <QString>

// What a whole write is in the module history: the Download command, or a saved configuration put
// back (a restore, which the user has confirmed already: no second question).
enum class DownloadAs
{
    Download,
    Restore,
};

// Model to module, after the user confirms. A failure is told and ends the download; the program
// and its configuration stay as they were. True when every write was echoed; false when one was
// not, or the user did not confirm (DialogOk then tells which). `from` says in the history where
// the configuration came from (a file, a snapshot).
bool ConfigDownload(DownloadAs as = DownloadAs::Download, const QString &from = {});

// A command has read the module's whole configuration into the model (Connect, Upload): the
// module history keeps it as the configuration found. `how` names the command.
void RecordConfigurationFound(const QString &how);
