#pragma once

// The building blocks every window makes its controls of: named labels, buttons, options and
// frames. The tests and ApplyResCaptions find the controls by their object names, so each builder
// takes the name the window's design gives the control.

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The object name of an element of a control array: "lblType_3".
QString ArrayName(const char *array, int index);

// A fixed caption. A tag other than 0 is the string resource number that ApplyResCaptions puts in
// place of the design caption.
QLabel *CaptionLabel(QWidget *parent, const QString &name, const QString &caption = {},
                     int tag = 0);

// One line of a two-line column heading, centred over its column.
QLabel *HeadingLabel(QWidget *parent, const QString &name, const QString &caption, int tag = 0);

enum class ValueStyle
{
    Text,   // names and states, left aligned
    Number, // measured values and counts: fixed pitch, right aligned so the points line up
    Unit,   // a unit beside its value, no frame
};
// An empty field that the connection procedures fill; wide enough for `chars` characters.
QLabel *ValueLabel(QWidget *parent, const QString &name, ValueStyle style, int chars);

// An empty field for a live reading of a calibration window: sunken, right aligned, 1500 twips
// wide, its text selectable so that a reading can be copied.
QLabel *ReadingLabel(QWidget *parent, const QString &name);

// A command button. It is never the window's default button (no auto-default), so Return in an
// entry box does not start a download. A tag other than 0 is the string resource number of its
// caption, as for CaptionLabel.
QPushButton *PushButton(QWidget *parent, const QString &name, const QString &caption, int tag = 0);

// A channel button captioned with the channel right-aligned in two characters (" 1" .. "16").
QPushButton *ChannelButton(QWidget *parent, const QString &name, int channel);

// One option of a group of option buttons (the group is their parent).
QRadioButton *OptionButton(QWidget *parent, const QString &name, const QString &caption);

// A frame around a group of controls, with a caption or without.
QGroupBox *GroupFrame(QWidget *parent, const QString &name, const QString &caption = {});

// A thin horizontal rule between rows (decoration).
QFrame *SeparatorLine(QWidget *parent, const QString &name);
