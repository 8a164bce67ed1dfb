// The built library on Windows, loaded the way a program would load it: the document's type is
// associated with a small recorder program in a folder whose names hold spaces,
// and Acro must start it through the command interpreter under a path without spaces.

#include "launcher/Docrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <shlobj.h>

#include <string>

namespace {

// The merged view of the machine's and the user's types, which the shell looks in; written to, it
// keeps a new type for the machine (Wine looks up no per-user types at all).
const QString Classes = QStringLiteral("HKEY_CLASSES_ROOT");
const QString ProgId = QStringLiteral("TarvikDocrunTest.tvkdoc");

// The path with the file system's long names, in its own spelling of them.
QString longPath(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetLongPathNameW(native.c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return QStringLiteral("(no such file: %1)").arg(path);
    return QFileInfo(QString::fromWCharArray(buffer, int(length))).canonicalFilePath().toLower();
}

void tellShellOfAssociations()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

} // namespace

class TestDocrunWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void acro_data();
    void acro();

private:
    QStringList recorded() const;

    // Near the root: document paths must stay within 63 characters.
    QTemporaryDir m_dir{QDir::rootPath() + QStringLiteral("docrun-XXXXXX")};
    QString m_recorder;
    HMODULE m_library = nullptr;
    decltype(&Acro) m_acro = nullptr;
};

QStringList TestDocrunWindows::recorded() const
{
    QFile file(m_dir.filePath(QStringLiteral("recorded")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestDocrunWindows::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two folder names with spaces, one of them long: the command interpreter would split the
    // path at them.
    const QString folder =
        m_dir.filePath(QStringLiteral("Recorder Programs/A Rather Long Folder Name With Spaces"));
    QVERIFY(QDir().mkpath(folder));
    m_recorder = folder + QStringLiteral("/docrun-recorder.exe");
    QVERIFY(QFile::copy(QStringLiteral(DOCRUN_RECORDER), m_recorder));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("doc"))));
    for (const char *name : {"doc/report.tvkdoc", "doc/my report.tvkdoc", "doc/plain.tvknone",
                             "doc/a&b.tvkdoc"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("test\n");
    }

    QSettings classes(Classes, QSettings::NativeFormat);
    classes.setValue(QStringLiteral(".tvkdoc/."), ProgId);
    classes.setValue(ProgId + QStringLiteral("/shell/open/command/."),
                     QStringLiteral("\"%1\" \"%2\"")
                         .arg(QDir::toNativeSeparators(m_recorder), QStringLiteral("%1")));
    classes.sync();
    QCOMPARE(classes.status(), QSettings::NoError);
    tellShellOfAssociations();
    qputenv("DOCRUN_RECORDED",
            QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("recorded"))).toLocal8Bit());

    m_library = LoadLibraryW(reinterpret_cast<const wchar_t *>(
        QDir::toNativeSeparators(QStringLiteral(DOCRUN_LIBRARY)).utf16()));
    QVERIFY2(m_library, qPrintable(QStringLiteral("LoadLibrary: error %1").arg(GetLastError())));
    m_acro = reinterpret_cast<decltype(&Acro)>(
        reinterpret_cast<void *>(GetProcAddress(m_library, "Acro")));
    QVERIFY2(m_acro, "Acro is not exported by its plain name");
}

void TestDocrunWindows::cleanupTestCase()
{
    QSettings classes(Classes, QSettings::NativeFormat);
    classes.remove(QStringLiteral(".tvkdoc"));
    classes.remove(ProgId);
    classes.sync();
    tellShellOfAssociations();
    if (m_library)
        FreeLibrary(m_library);
}

void TestDocrunWindows::init()
{
    QFile::remove(m_dir.filePath(QStringLiteral("recorded")));
}

void TestDocrunWindows::acro_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("exitCode"); // of the application; -1: Acro refused
    QTest::addColumn<QStringList>("arguments"); // what the application was given

    const QString doc = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("doc")));
    QTest::newRow("opens") << doc + "\\report.tvkdoc" << 7
                           << QStringList{doc + "\\report.tvkdoc"};
    QTest::newRow("space splits the document")
        << doc + "\\my report.tvkdoc" << 7 << QStringList{doc + "\\my", "report.tvkdoc"};
    QTest::newRow("no application for the type") << doc + "\\plain.tvknone" << -1 << QStringList{};
    QTest::newRow("interpreter syntax in the document")
        << doc + "\\a&b.tvkdoc" << -1 << QStringList{};
    QTest::newRow("document path over 63")
        << doc + "\\" + QString(63, QLatin1Char('x')) + ".tvkdoc" << -1 << QStringList{};
}

void TestDocrunWindows::acro()
{
    QFETCH(QString, document);
    QFETCH(int, exitCode);
    QFETCH(QStringList, arguments);

    const int32_t result = m_acro(document.toLocal8Bit().constData());
    QCOMPARE(result, exitCode);
    QStringList recorded = this->recorded();
    if (exitCode < 0) {
        QCOMPARE(recorded, QStringList{});
        return;
    }
    QVERIFY2(!recorded.isEmpty(), "the application did not run");
    // Started by a name without spaces that is the recorder itself.
    const QString startedAs = recorded.takeFirst().trimmed();
    QVERIFY2(!startedAs.contains(QLatin1Char(' ')), qPrintable(startedAs));
    QCOMPARE(longPath(startedAs), longPath(m_recorder));
    QCOMPARE(recorded, arguments);
}

QTEST_GUILESS_MAIN(TestDocrunWindows)
#include "tst_docrun_windows.moc"
