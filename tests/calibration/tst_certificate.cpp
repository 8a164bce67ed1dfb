// The certificate of a session: its CSV read back field by field in English and Japanese, the
// expired reference named, the PDF written (and its text, where the system can extract it), and
// the same certificate made twice from the same session.

#include "calibration/Certificate.h"
#include "model/Globals.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a session with one span point whose reference has expired, and checks the certificate
// made from it. The CSV, split by records, must carry the byte order mark, the title, the number,
// a comma-holding location as one field, and the point's twelve columns in both languages. The CSV
// and HTML made from a JSON copy of the session must equal those made from the session itself. The
// PDF must begin with its signature and, where a text extractor is installed, hold the key values.
CalibrationSession session()
{
    CalibrationSession s;
    s.id = QUuid::fromString(QStringLiteral("6d1f4c1e-3b2a-4c55-9e0f-2a7d3c1b9e01"));
    s.started = QDateTime(QDate(2026, 12, 13), QTime(9, 30), Qt::UTC);
    s.ended = s.started.addSecs(1800);
    s.model = QStringLiteral("VQ7_UT5");
    s.serial = QStringLiteral("A241037");
    s.hardwareVersion = QStringLiteral("V1.10");
    s.firmwareVersion = QStringLiteral("V3.00");
    s.location = QStringLiteral("Cabinet 3, TT-101");
    s.technician = QStringLiteral("Emi Kato");
    s.reference = {QStringLiteral("Calibrator 7"), QStringLiteral("C-0042"), QDate(2026, 12, 1)};
    CalibrationPoint p;
    p.time = s.started.addSecs(60);
    p.channel = 9;
    p.typeCode = 0;
    p.rangeName = QStringLiteral("-20 to 20V");
    p.range = *RangeOf(KindUt5, 0);
    p.tolerancePercent = 0.1;
    p.reference = 10.0;
    p.action = PointAction::Span;
    p.asFound = {10.05, 0.004, 6};
    p.asLeft = {10.001, 0.002, 6};
    s.points << p;
    return s;
}

// Splits the CSV at CR LF into records and each record at commas into fields. A quote opens or
// closes quoted text, a doubled quote inside it stands for one quote, and a comma inside quotes
// stays part of the field.
QList<QStringList> records(const QByteArray &csv)
{
    // The certificate's fields hold no line breaks: a record is a line.
    QList<QStringList> rows;
    QString text = QString::fromUtf8(csv);
    // After UTF-8 decoding, the byte order mark is the single character U+FEFF. It is dropped so
    // that the title compares equal.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // SkipEmptyParts drops the empty piece left after the last CR LF, so no empty record is added.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (quoted) {
                // Two quotes in a row inside quoted text add one quote and skip the second.
                if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else if (c == QLatin1Char('"')) {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(',')) {
                fields << field;
                field.clear();
            } else {
                field += c;
            }
        }
        // The last field has no comma after it, so it is added once the line ends.
        fields << field;
        rows << fields;
    }
    return rows;
}

} // namespace

class TestCertificate : public QObject
{
    Q_OBJECT
private slots:
    void csv_data();
    void csv();
    void sameSessionSameCertificate();
    void pdfWritten();
};

void TestCertificate::csv_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pass");
    QTest::newRow("English") << int(UiLanguage::English) << "Calibration Certificate" << "Pass";
    QTest::newRow("Japanese") << int(UiLanguage::Japanese) << "校正証明書" << "合格";
}

void TestCertificate::csv()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, pass);
    const QByteArray csv = CertificateCsv(session(), UiLanguage(language));
    // The same byte order mark, still undecoded, as the three UTF-8 bytes.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = records(csv);
    QCOMPARE(rows.first(), QStringList{title});
    // 09:30 UTC with no offset stays on the 13th, so the number carries that day.
    QCOMPARE(rows[1].value(1), QStringLiteral("A241037-20261213-6D1F4C1E"));
    // The location holds a comma: one field all the same.
    QCOMPARE(rows[6].value(1), QStringLiteral("Cabinet 3, TT-101"));
    // The point is the last record. Its errors are percent of the 40 V span of the -20 to 20 V
    // range, written with four decimals.
    const QStringList point = rows.last();
    QCOMPARE(point.size(), 12);
    QCOMPARE(point[0], QStringLiteral("9"));
    QCOMPARE(point[3], QStringLiteral("10.000 V"));
    QCOMPARE(point[4], QStringLiteral("10.050 V"));
    QCOMPARE(point[6], QStringLiteral("0.1250")); // as found: 50 mV of 40 V
    QCOMPARE(point[9], QStringLiteral("0.0025")); // as left: 1 mV
    // As left is 1 mV off, or 0.0025 %, well inside the 0.1 % tolerance, so the point shows the
    // pass word of the language.
    QCOMPARE(point[11], pass);
}

void TestCertificate::sameSessionSameCertificate()
{
    const CalibrationSession s = session();
    // A copy through JSON holds only the stored fields, so equal output means the certificate
    // depends on nothing else.
    const auto again = CalibrationSession::fromJson(s.toJson());
    QVERIFY(again);
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Japanese}) {
        QCOMPARE(CertificateCsv(*again, language), CertificateCsv(s, language));
        QCOMPARE(CertificateHtml(*again, language), CertificateHtml(s, language));
    }
    // The reference's calibration ran out before the session: said on the certificate.
    QVERIFY(CertificateHtml(s, UiLanguage::English).contains(QLatin1String("had expired")));
}

void TestCertificate::pdfWritten()
{
    // The folder and the PDF in it are removed when the test ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("certificate.pdf"));
    QString error;
    // On failure the writer's error text becomes the failure message.
    QVERIFY2(WriteCertificatePdf(session(), UiLanguage::English, path, &error), qPrintable(error));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five bytes.
    QVERIFY(pdf.read(5) == "%PDF-");
    const QString extractor = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the extractor, only the file's start is checked.
    if (extractor.isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not checked");
    QProcess text;
    // The "-" argument sends the extracted text to standard output instead of to a file.
    text.start(extractor, {path, QStringLiteral("-")});
    // Gives the extractor up to 30 seconds.
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"Calibration Certificate", "A241037-20261213-6D1F4C1E", "Emi Kato",
                                 "Calibrator 7", "10.050", "Pass"})
        QVERIFY2(out.contains(QLatin1String(expected)), expected);
}

QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
