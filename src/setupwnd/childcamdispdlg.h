#pragma once

#include "setupwnd/childdialog.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

// The live picture of the page's camera, as large as the panel allows with
// its proportions kept (bars fill the rest).
// Local recorders with most capture boards draw the picture themselves into
// the panel's rectangle; the panel then only paints its background.
class CChildCamDispDlg : public CChildDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 704;
    static constexpr int kMaxHeight = 576;

    CChildCamDispDlg();
    ~CChildCamDispDlg() override;

    // Takes a bottom-up 24-bit picture, blue first, rows without padding, and
    // repaints. A picture larger than 704 x 576 or without pixels is refused
    // (false) and the last one stays.
    bool PutFrame(const uint8_t* bgr, int width, int height);
    // Forgets the picture, e.g. when another camera is chosen.
    void ClearFrame();
    // Marks what the panel shows as not live: the picture is dimmed and note
    // written over it until the next picture arrives. An empty note ends the mark.
    void SetNotLive(const QString& note);
    const QString& NotLiveNote() const { return m_strNotLive; }

    int FrameWidth() const { return m_nWidth; }
    int FrameHeight() const { return m_nHeight; }

    // Whether this library paints the live picture: always in remote mode,
    // locally only for board kinds 3 and 5.
    static bool PaintsVideo();
    // Where a picture of width x height goes in panel: centred, scaled with its proportions kept.
    static QRect PictureRect(const QRect& panel, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint8_t> m_Frame;  // top-down
    int m_nWidth = 0;
    int m_nHeight = 0;
    QString m_strNotLive;
};
