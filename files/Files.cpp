#include "files/Files.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "files/ConfigFile.h"
#include "model/Globals.h"
#include "panels/PanelOfKind.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString FileReadTitle = QStringLiteral("File Read");
const QString OpenErrorTitle = QStringLiteral("Open Error");

enum Text {
    TextFileNotRead = 4420,
};

// "Description|pattern|..." as the dialog's name filters. "*.*" means every file, also one
// without a dot in its name.
QStringList nameFilters(const QString &filterText)
{
    const QStringList parts = filterText.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
#ifndef Q_OS_WIN
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
#endif
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren > 0)
            description = description.left(paren).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, pattern);
    }
    return filters;
}

} // namespace

QString FileDialogFolder()
{
    if (!G.LastFileChosen.isEmpty()) {
        const QDir folder = QFileInfo(G.LastFileChosen).absoluteDir();
        if (folder.exists())
            return folder.absolutePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString AskFileName(const QString &title, QFileDialog::AcceptMode mode)
{
    // A dialog of its own each time: one kept from the last use would bring back whatever its
    // name field and folder held then.
    QPointer<QFileDialog> dialog = new QFileDialog(&Forms::get<frmMain>());
    dialog->setObjectName(QStringLiteral("dlgFile"));
    // The toolkit's own dialog, the same on every desktop (and answerable in tests).
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(title);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(FileFilterText);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first()); // filter index 1
    const QString folder = FileDialogFolder();
    dialog->setDirectory(folder);
    // The last file's name, offered where it is.
    const QFileInfo last(G.LastFileChosen);
    if (!G.LastFileChosen.isEmpty() && last.absolutePath() == folder)
        dialog->selectFile(last.fileName());
    const bool accepted = ShowModal(*dialog) == QDialog::Accepted;
    if (!dialog)
        return {}; // gone with the main window
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    G.LastFileChosen = chosen.first();
    return chosen.first();
}

std::optional<ConfigSnapshot> OpenConfigFile(const QString &name)
{
    QString error;
    std::optional<ConfigSnapshot> config = LoadConfigFile(name, &error);
    if (!config) {
        MsgBox(LoadResString(TextFileNotRead).arg(QDir::toNativeSeparators(name)) +
                   QLatin1Char('\n') + error,
               MsgIcon::Critical, FileReadTitle);
    }
    return config;
}

namespace {

void openChosen(const QString &name, int remembered)
{
    const std::optional<ConfigSnapshot> config = OpenConfigFile(name);
    if (!config)
        return;
    if (G.LinkUp && config->kind.value_or(KindNone) != remembered) {
        MsgBox(QStringLiteral("Model of Open file is different from Connected Model."),
               MsgIcon::Critical, FileReadTitle);
        return;
    }
    G.FilePath = name;
    // A panel loaded for the first time puts its kind's start values into the configuration: it
    // is loaded before the file's values go in, so that they are what it shows.
    AnalogPanelOfKind(config->kind.value_or(KindNone));
    ApplyConfig(*config);
    // A counter configuration has no stored values to show.
    if (G.curKind() != KindL7)
        ShowPanelOfKind(G.curKind());
}

} // namespace

void FileOpen()
{
    G.PanelReload = true;
    const int remembered = G.curKind();
    const QString name = AskFileName(QStringLiteral("Open"), QFileDialog::AcceptOpen);
    if (name.isEmpty())
        return;
    openChosen(name, remembered);
}

void FileOpenNamed(const QString &name)
{
    G.PanelReload = true;
    const int remembered = G.curKind();
    G.LastFileChosen = QFileInfo(name).absoluteFilePath();
    openChosen(G.LastFileChosen, remembered);
}

void FileSaveAs()
{
    const QString name = AskFileName(QStringLiteral("SaveAs"), QFileDialog::AcceptSave);
    if (name.isEmpty())
        return;
    G.FilePath = name;
    FileWrite();
}

void FileSave()
{
    if (G.FilePath.isEmpty())
        return;
    FileWrite();
}

bool FileWrite()
{
    const QString name = G.FilePath;
    QString error;
    const std::optional<QByteArray> bytes = FormatConfigFile(CaptureConfig(), &error);
    if (!bytes) {
        MsgBox(error, MsgIcon::None, OpenErrorTitle);
        return false;
    }
    // Written beside the old file and put in its place only when complete: a failure half way
    // leaves the old file as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        const QString description = file.errorString();
        file.cancelWriting();
        MsgBox(description, MsgIcon::None, OpenErrorTitle);
        return false;
    }
    return true;
}
