// The program's wiring keeps what the module holds from the exchanges its commands make: a
// Connect leaves the module's identity and configuration in the image, a confirmed write its new
// value, and nothing is read for it.

#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/ModuleImage.h"
#include "tests/support/SimFixture.h"

#include <QTest>

class TestModuleImageWiring : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    void cleanup() { Forms::unloadAll(); }

    void connectAndWriteKeepTheImage();
};

void TestModuleImageWiring::connectAndWriteKeepTheImage()
{
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) {
        QVERIFY(m.setTypeCode(3, 17));
    });
    QVERIFY(G.LinkUp);
    const ModuleImage &image = ModuleImage::Instance();
    QCOMPARE(image.Model(), QStringLiteral("VQ7_UT5"));
    QVERIFY(!image.Serial().isEmpty());
    QCOMPARE(image.Value(Item::InputType, 3)->value, QStringLiteral("17"));
    QVERIFY(image.Value(Item::InputType, 3)->source == ImageValue::Source::Read);

    MsgRecorder boxes;
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));
    QCOMPARE(CommandsOf(*module), (QStringList{"I05", "D0318"}));
    QCOMPARE(image.Value(Item::InputType, 3)->value, QStringLiteral("18"));
    QVERIFY(image.Value(Item::InputType, 3)->source == ImageValue::Source::Written);
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestModuleImageWiring)
#include "tst_moduleimage_wiring.moc"
