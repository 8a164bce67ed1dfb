#pragma once

// The notice at the foot of the status strip. The strip is narrow and a notice may hold a long
// path: the text is wrapped at spaces, a word wider than the strip loses its middle ("/home/…/
// rec1.csv"), so that both ends stay readable; text() and the tooltip keep the whole text.

#include <QLabel>
#include <QStringList>

class NoticeLabel : public QLabel
{
public:
    explicit NoticeLabel(QWidget *parent = nullptr);

    // The lines as drawn at the present width.
    QStringList shownLines() const { return linesFor(textWidth(width())); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth(int width) const;
    QStringList linesFor(int textWidth) const;
};
