// The program's layers, read from its sources: the lowest helpers, the model and the link below
// every window, and the include circles kept small. A component is a header with its source
// (link/Communication.h and link/Communication.cpp); it uses another when either file includes one
// of the other's.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

const QStringList ProgramFolders{"base",   "app",      "link",  "model", "connection", "panels",
                                 "editors", "adjust", "settings", "files", "trend",      "cli", "sim",
                                 "history", "calibration"};

struct Graph
{
    QStringList components; // "link/Communication"
    QHash<QString, QSet<QString>> uses;
    QHash<QString, QStringList> includeLines; // component -> "file: #include ..." lines
};

Graph readSources(const QString &root)
{
    Graph graph;
    QSet<QString> known;
    for (const QString &folder : ProgramFolders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {"*.h", "*.cpp"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = QDir(root).relativeFilePath(it.next());
            if (path.count(QLatin1Char('/')) != 1 || path.endsWith(QLatin1String("main.cpp")))
                continue; // programs' main() and sub-folders (fuzz targets) are no components
            known.insert(path.section(QLatin1Char('.'), 0, 0));
        }
    }
    graph.components = known.values();
    graph.components.sort();
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    for (const QString &component : graph.components) {
        for (const char *suffix : {".h", ".cpp"}) {
            QFile file(root + QLatin1Char('/') + component + QLatin1String(suffix));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                const auto match = include.match(line);
                if (!match.hasMatch())
                    continue;
                const QString used = match.captured(1).section(QLatin1Char('.'), 0, 0);
                if (used == component || !known.contains(used))
                    continue;
                graph.uses[component].insert(used);
                graph.includeLines[component] << component + QLatin1String(suffix) +
                                                     QLatin1String(": ") + line;
            }
        }
    }
    return graph;
}

// The strongly connected components (Tarjan), largest first.
QList<QStringList> circles(const Graph &graph)
{
    QHash<QString, int> index, low;
    QSet<QString> onStack;
    QStringList stack;
    QList<QStringList> found;
    int next = 0;
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = next++;
        stack << v;
        onStack.insert(v);
        for (const QString &w : graph.uses.value(v)) {
            if (!index.contains(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            QStringList circle;
            QString w;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                circle << w;
            } while (w != v);
            if (circle.size() > 1) {
                circle.sort();
                found << circle;
            }
        }
    };
    for (const QString &v : graph.components) {
        if (!index.contains(v))
            visit(v);
    }
    std::sort(found.begin(), found.end(),
              [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
    return found;
}

QString folderOf(const QString &component)
{
    return component.section(QLatin1Char('/'), 0, 0);
}

// The history store (its events, its interface and its back ends) is a component of its own; the
// rest of history/ (the recorder, the window) stands above the link like any feature.
bool isHistoryStore(const QString &component)
{
    if (folderOf(component) != QLatin1String("history"))
        return false;
    const QString name = component.section(QLatin1Char('/'), 1);
    return !name.startsWith(QLatin1String("frm")) && name != QLatin1String("HistoryRecorder");
}

// What a folder may use besides itself. The lowest helpers use nothing of the program; the model
// and the link use them and each other, never a window or a procedure of a feature folder.
bool mayUse(const QString &component, const QString &used)
{
    const QString folder = folderOf(component);
    const QString usedFolder = folderOf(used);
    // The history store knows the lowest helpers only.
    if (isHistoryStore(component))
        return usedFolder == QLatin1String("base") || isHistoryStore(used);
    if (usedFolder == folder)
        return true;
    if (folder == QLatin1String("base"))
        return false;
    return usedFolder == QLatin1String("base") || usedFolder == QLatin1String("link") ||
           usedFolder == QLatin1String("model");
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void lowerLayersUseNothingAbove();
    void circlesStaySmall();
};

void TestLayers::lowerLayersUseNothingAbove()
{
    const Graph graph = readSources(QStringLiteral(TARVIK_SOURCE_DIR));
    QVERIFY(graph.components.size() > 50);
    QStringList wrong;
    for (const QString &component : graph.components) {
        const QString folder = folderOf(component);
        if (folder != QLatin1String("base") && folder != QLatin1String("link") &&
            folder != QLatin1String("model") && !isHistoryStore(component))
            continue;
        for (const QString &line : graph.includeLines.value(component)) {
            const QString used = line.section(QLatin1Char('"'), 1, 1).section(QLatin1Char('.'), 0, 0);
            if (!mayUse(component, used))
                wrong << line;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
}

void TestLayers::circlesStaySmall()
{
    const Graph graph = readSources(QStringLiteral(TARVIK_SOURCE_DIR));
    const QList<QStringList> all = circles(graph);
    for (const QStringList &circle : all)
        qInfo("include circle of %lld: %s", qlonglong(circle.size()),
              qPrintable(circle.join(QLatin1String(", "))));
    if (all.isEmpty())
        return;
    const QStringList &largest = all.first();
    QVERIFY2(largest.size() <= 5, qPrintable(QStringLiteral("the largest circle has %1 of %2 components")
                                                 .arg(largest.size())
                                                 .arg(graph.components.size())));
    for (const QStringList &circle : all) {
        QSet<QString> folders;
        for (const QString &c : circle)
            folders.insert(folderOf(c));
        QVERIFY2(folders.size() == 1,
                 qPrintable(QStringLiteral("a circle across folders: ") + circle.join(", ")));
    }
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
