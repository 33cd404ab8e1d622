#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

// The strip above the page area of the setup dialog: the current page's
// 32 x 32 icon and its title in white bold type.
class CInfobarCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CInfobarCtrl(QWidget* parent = nullptr);
    ~CInfobarCtrl() override;

    // 0: the palette's button-shadow colour; anything else: RGB(0x81, 0x9B, 0xD6).
    void SetColorFlag(int flag);
    // Stores the title, measures it in the title font and repaints.
    void SetTitle(const QString& title);
    // Loads the icon ":/dvrconfig/icons/<id>.png" (none when absent) and repaints.
    void SetIcon(int iconResourceId);

    int GetColorFlag() const { return m_nColorFlag; }
    QString GetTitle() const { return m_strTitle; }
    QColor BackgroundColor() const;
    // Where the title is drawn and the text drawn there (elided to fit).
    QRect TitleRect() const;
    QString ShownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nColorFlag = 0;
    QPixmap m_icon;
    QFont m_titleFont;
    QRect m_rcText;
    QString m_strTitle;
};
