/*
 * Wraps the label's text into lines that fit its content width and draws them itself,
 * bottom-aligned. linesFor does the wrapping. heightForWidth counts those lines for the layout,
 * and sizeHint and minimumSizeHint ask for that height at the present width. paintEvent draws
 * shownLines, so measuring and drawing use the same split.
 */
#include "app/NoticeLabel.h"

#include <QPainter>
#include <QTextLayout>

NoticeLabel::NoticeLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

int NoticeLabel::textWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Space left for text is the width minus the contents margins and the label's margin on both
    // sides; for example 200 with contents margins 2+2 and margin 3 gives 190.
    return width - m.left() - m.right() - 2 * margin();
}

namespace {
// Text in a script written without spaces (Japanese): it may break between any two characters.
bool breaksAnywhere(const QString &word)
{
    for (const QChar c : word) {
        // Any code point from U+1100 upward marks the whole word as breakable anywhere.
        if (c.unicode() >= 0x1100)
            return true;
    }
    return false;
}
} // namespace

QStringList NoticeLabel::linesFor(int textWidth) const
{
    const QString whole = text();
    if (whole.isEmpty())
        return {};
    // Before the label has a width there is no wrapping: one line per paragraph.
    if (textWidth <= 0)
        return whole.split(QLatin1Char('\n'));
    const QFontMetrics metrics(font(), this);
    QStringList lines;
    for (const QString &paragraph : whole.split(QLatin1Char('\n'))) {
        // A path or a command wider than the strip keeps both ends; the rest wraps.
        QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &word : words) {
            // Such words are left whole for the layout below to break. Only words that cannot
            // break anywhere are shortened in the middle, to exactly the line width.
            if (!breaksAnywhere(word) && metrics.horizontalAdvance(word) > textWidth)
                word = metrics.elidedText(word, Qt::ElideMiddle, textWidth);
        }
        const QString shown = words.join(QLatin1Char(' '));
        QTextLayout layout(shown, font(), this);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textWidth);
            // Trimmed so the space a line broke at does not show at its start or end.
            lines << shown.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (shown.isEmpty())
            lines << QString();
    }
    return lines;
}

int NoticeLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const auto count = linesFor(textWidth(width)).size();
    // The line count times the line spacing plus the vertical margins; for example 3 lines at
    // spacing 16, contents margins 2+2 and margin 1 give 48+4+2 = 54.
    return int(count) * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize NoticeLabel::sizeHint() const
{
    // As wide as the strip gives; as high as the wrapped text needs at that width.
    return QSize(0, heightForWidth(width()));
}

QSize NoticeLabel::minimumSizeHint() const
{
    // Equal to sizeHint, so the layout never squeezes the label below the height its wrapped lines
    // need.
    return sizeHint();
}

void NoticeLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QStringList lines = shownLines();
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int step = QFontMetrics(font()).lineSpacing();
    // Bottom-aligned, as the strip's last word.
    int top = area.bottom() + 1 - int(lines.size()) * step;
    for (const QString &line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), step),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += step;
    }
}
