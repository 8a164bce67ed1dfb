#pragma once

// The file commands: Open, Save and Save As of a configuration file.

#include "files/ConfigFile.h"

#include <QFileDialog>
#include <QString>

#include <optional>

// Asks for a file and loads it. Only a complete, valid file changes the configuration; a file of
// another kind than the connected module's changes nothing.
void FileOpen();

// Loads the file named as Open loads a file chosen in its dialog (the program started with a file,
// a configuration file opened from the desktop); the dialogs then start in its folder.
void FileOpenNamed(const QString &name);

// Asks for a file name and writes the configuration to it.
void FileSaveAs();

// Writes the configuration to the file last opened or saved; nothing when there is none.
void FileSave();

// Writes the configuration to the file last opened or chosen with Save As. The old file stays
// whole until the new one is complete; false when the file could not be written (the user has
// been told).
bool FileWrite();

// Reads a whole configuration file (LoadConfigFile), telling the user as Open tells when it does
// not read: one "File Read" box naming the file and what is wrong.
std::optional<ConfigSnapshot> OpenConfigFile(const QString &name);

// Asks for a configuration file with a file dialog of the main window (Open, Save As, Compare with
// File, Compare Two Files). It starts in FileDialogFolder() with the name of the file last chosen
// in its name field; the chosen name (then remembered as the last), or empty when the user
// cancelled.
QString AskFileName(const QString &title, QFileDialog::AcceptMode mode);

// Where the file dialogs start: the folder of the configuration file last chosen in one of them,
// else the desktop's documents folder (the home folder when there is none). Never the program's
// own folder, which is the working folder.
QString FileDialogFolder();

// The filters as the dialog offers them: description|pattern|description|pattern|...
inline const QString FileFilterText =
    QStringLiteral("User Files (*.vq7)|*.vq7|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
