// What the program knows the module holds: the last value read or confirmed per item and
// channel, and a fresh start when another module is on the line.

#include "model/ModuleImage.h"

#include <QTest>

namespace {
constexpr int16_t ModelName = 90;
constexpr int16_t Serial = 93;
constexpr int16_t Type = 5;
constexpr int16_t Hardware = 91;
} // namespace

class TestModuleImage : public QObject
{
    Q_OBJECT
private slots:
    void init() { ModuleImage::Instance().Clear(); }

    void lastValuePerItemAndChannel();
    void anotherModule_data();
    void anotherModule();
};

void TestModuleImage::lastValuePerItemAndChannel()
{
    ModuleImage &image = ModuleImage::Instance();
    image.NoteRead(Type, 3, "17", 1000);
    image.NoteRead(Type, 4, "18", 1001);
    image.NoteWritten(Type, 3, "33", 2000);
    QCOMPARE(image.Value(Type, 3)->value, QStringLiteral("33"));
    QCOMPARE(image.Value(Type, 3)->atMs, 2000);
    QVERIFY(image.Value(Type, 3)->source == ImageValue::Source::Written);
    QCOMPARE(image.Value(Type, 4)->value, QStringLiteral("18"));
    QVERIFY(image.Value(Type, 4)->source == ImageValue::Source::Read);
    QVERIFY(!image.Value(Type, 5));
    QVERIFY(!image.Value(Type, 0)); // module-wide and channel values are apart
}

void TestModuleImage::anotherModule_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("oldTypeKept");
    QTest::newRow("the same module again") << "VQ7_UT5" << "A1" << true;
    QTest::newRow("another module of the model") << "VQ7_UT5" << "B2" << false;
    QTest::newRow("another model") << "VQ7_K6" << "A1" << false;
}

// The identity is read model first (then versions, then the serial number): whatever was noted of
// the module that was on the line before is dropped, what was read of the new one stays.
void TestModuleImage::anotherModule()
{
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(bool, oldTypeKept);
    ModuleImage &image = ModuleImage::Instance();
    image.NoteRead(ModelName, 0, "VQ7_UT5", 1);
    image.NoteRead(Serial, 0, "A1", 2);
    image.NoteRead(Type, 3, "17", 3);

    image.NoteRead(ModelName, 0, model, 10);
    image.NoteRead(Hardware, 0, "V1.10", 11);
    image.NoteRead(Serial, 0, serial, 12);
    QCOMPARE(image.Model(), model);
    QCOMPARE(image.Serial(), serial);
    QCOMPARE(bool(image.Value(Type, 3)), oldTypeKept);
    QCOMPARE(image.Value(Hardware, 0)->value, QStringLiteral("V1.10"));
    QCOMPARE(image.Value(Serial, 0)->value, serial);
}

QTEST_GUILESS_MAIN(TestModuleImage)
#include "tst_moduleimage.moc"
