/*
 * Helpers that each create a named child control of a parent. Captions and buttons can carry a
 * resource-number tag for ApplyResCaptions to replace later; a tag of 0 leaves the tag unset.
 * Value and reading labels get sunken frames and minimum widths worked out from the font or from
 * twips.
 */
#include "base/Widgets.h"

#include "base/Resources.h"
#include "base/Twips.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

QString ArrayName(const char *array, int index)
{
    // For example, ArrayName("optTarget", 2) gives "optTarget_2".
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

QLabel *CaptionLabel(QWidget *parent, const QString &name, const QString &caption, int tag)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    if (tag != 0)
        SetTag(label, tag);
    return label;
}

QLabel *HeadingLabel(QWidget *parent, const QString &name, const QString &caption, int tag)
{
    QLabel *label = CaptionLabel(parent, name, caption, tag);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *ValueLabel(QWidget *parent, const QString &name, ValueStyle style, int chars)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // module replies are shown as they come, never as markup
    if (style == ValueStyle::Number)
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The minimum width is the advance of `chars` zeros plus a margin of 2 pixels for unit labels
    // or 8 for framed ones; a fixed-pitch font for numbers keeps the width steady as the digits
    // change.
    const int margin = style == ValueStyle::Unit ? 2 : 8;
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + margin);
    if (style == ValueStyle::Unit) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    }
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(1);
    label->setAlignment(style == ValueStyle::Number ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel *ReadingLabel(QWidget *parent, const QString &name)
{
    QLabel *label = CaptionLabel(parent, name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // At 96 dpi, (1500 * 96 + 720) / 1440 gives 100 pixels.
    label->setMinimumWidth(TwipsToPixels(1500, parent));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton *PushButton(QWidget *parent, const QString &name, const QString &caption, int tag)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // With autoDefault off, a button that takes focus in a dialog does not become the default
    // button that Enter presses.
    button->setAutoDefault(false);
    if (tag != 0)
        SetTag(button, tag);
    return button;
}

QPushButton *ChannelButton(QWidget *parent, const QString &name, int channel)
{
    // The channel is right-aligned in a field two characters wide, so channel 3 shows as " 3".
    auto *button = new QPushButton(QStringLiteral("%1").arg(channel, 2), parent);
    button->setObjectName(name);
    // Read out as "Channel 3", not as the bare number.
    button->setAccessibleName(QStringLiteral("%1 %2").arg(LoadResString(2000)).arg(channel));
    button->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The width is the advance of two digits plus 16 pixels, and the height is fixed at 20, so
    // every channel button is the same size.
    button->setFixedSize(button->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 16, 20);
    return button;
}

QRadioButton *OptionButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

QGroupBox *GroupFrame(QWidget *parent, const QString &name, const QString &caption)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

QFrame *SeparatorLine(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameStyle(QFrame::HLine | QFrame::Plain);
    // The Mid palette role gives the plain one-pixel line a subdued colour that follows the style
    // in use.
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}
