#include "app/NoticeLabel.h"

#include <QPainter>

NoticeLabel::NoticeLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

int NoticeLabel::textWidth(int width) const
{
    const QMargins m = contentsMargins();
    return width - m.left() - m.right() - 2 * margin();
}

QStringList NoticeLabel::linesFor(int textWidth) const
{
    const QString whole = text();
    if (whole.isEmpty())
        return {};
    if (textWidth <= 0)
        return whole.split(QLatin1Char('\n'));
    const QFontMetrics metrics(font());
    QStringList lines;
    for (const QString &paragraph : whole.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > textWidth)
                word = metrics.elidedText(word, Qt::ElideMiddle, textWidth);
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(joined) > textWidth) {
                lines << line;
                line = word;
            } else {
                line = joined;
            }
        }
        lines << line;
    }
    return lines;
}

int NoticeLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const auto count = linesFor(textWidth(width)).size();
    return int(count) * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize NoticeLabel::sizeHint() const
{
    // As wide as the strip gives; as high as the wrapped text needs at that width.
    return QSize(0, heightForWidth(width()));
}

QSize NoticeLabel::minimumSizeHint() const
{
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
