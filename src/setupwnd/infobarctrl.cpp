#include "setupwnd/infobarctrl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kIconSize = 32;
constexpr int kIconLeft = 4;
constexpr int kTextInset = 5;    // each side of the text rectangle
constexpr int kTextShift = 42;   // room for the icon, whether shown or not

} // namespace

CInfobarCtrl::CInfobarCtrl(QWidget* parent)
    : QWidget(parent)
{
    m_titleFont.setFamilies({QStringLiteral("Arial")});
    m_titleFont.setStyleHint(QFont::SansSerif);   // where Arial is missing
    m_titleFont.setPixelSize(16);
    m_titleFont.setWeight(QFont::Bold);
    // Every pixel is painted, so no background erase; Qt's backing store
    // already gives the flicker-free double buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CInfobarCtrl::~CInfobarCtrl() = default;

void CInfobarCtrl::SetColorFlag(int flag)
{
    m_nColorFlag = flag;
    update();
}

QColor CInfobarCtrl::BackgroundColor() const
{
    return m_nColorFlag == 0 ? palette().color(QPalette::Dark) : QColor(0x81, 0x9B, 0xD6);
}

void CInfobarCtrl::SetTitle(const QString& title)
{
    m_strTitle = title;
    const int textWidth = QFontMetrics(m_titleFont).horizontalAdvance(title);
    m_rcText = QRect(QPoint(1, 1), QPoint(textWidth + 23, height() - 1));
    update();
}

void CInfobarCtrl::SetIcon(int iconResourceId)
{
    m_icon = QPixmap(QStringLiteral(":/dvrconfig/icons/%1.png").arg(iconResourceId));
    update();
}

void CInfobarCtrl::resizeEvent(QResizeEvent* event)
{
    // The title is centred on the bar's current height.
    m_rcText.setBottom(event->size().height() - 1);
    QWidget::resizeEvent(event);
}

QRect CInfobarCtrl::TitleRect() const
{
    QRect r = m_rcText;
    if (r.right() >= width())
        r.setRight(width() - 1);
    r.adjust(kTextInset, 0, -kTextInset, 0);
    r.translate(kTextShift, 0);
    // After the shift a long title would run past the bar and lose its
    // ellipsis; keep the rectangle inside the bar.
    if (r.right() > width() - 1 - kTextInset)
        r.setRight(width() - 1 - kTextInset);
    return r;
}

QString CInfobarCtrl::ShownTitle() const
{
    const QRect r = TitleRect();
    return QFontMetrics(m_titleFont).elidedText(m_strTitle, Qt::ElideRight, qMax(0, r.width()));
}

void CInfobarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColor());
    if (!m_icon.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(kIconLeft, (height() - kIconSize) / 2, kIconSize, kIconSize), m_icon);
    }
    painter.setFont(m_titleFont);
    painter.setPen(Qt::white);
    painter.drawText(TitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownTitle());
}
