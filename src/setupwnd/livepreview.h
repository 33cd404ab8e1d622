#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class CChildCamDispDlg;

// The live picture of a setup page: the panel it is painted in, the
// rectangle the host was told to draw it in, and the camera it shows.
// Depending on the capture board the host draws the picture itself at that
// rectangle on screen, so the rectangle follows the panel wherever the page,
// its layout or the window moves it.
class CLivePreview : public QObject
{
    Q_OBJECT

public:
    // Makes the panel over placeholder, which must lie on page; the panel
    // takes the placeholder's place and sizing in the page's layout.
    CLivePreview(QWidget* page, QWidget* placeholder);
    ~CLivePreview() override;

    CChildCamDispDlg* Panel() const { return m_pPanel; }

    // Tells the host window, if there is one, where the panel is on screen
    // (host command 2).
    void Place();
    // Shows or hides the panel; the dialog hides it when it closes.
    void Show(bool show);

    // The camera whose frames the panel shows.
    int Camera() const { return m_nCamera; }
    // From now on the panel shows camera: another camera's last picture is
    // dropped, and the host (local) or the recorder (remote) is asked for its video.
    void ShowCamera(int camera);
    // The camera the main dialog opens the page on. A page whose own
    // controls choose the camera gives a chooser, which is then asked
    // instead and is expected to end in ShowCamera.
    void SelectCamera(int camera);
    void SetCameraChooser(std::function<void(int)> chooser);

    // A converted frame (bottom-up, 3 bytes a pixel, blue first). Frames of
    // another camera, and frames the panel cannot hold, are refused.
    bool PutPreviewFrame(const uint8_t* rgb, int camera, int width, int height);
    // The picture is not live (see CChildCamDispDlg::SetNotLive); empty: it is again.
    void SetNotLive(const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect ScreenRect() const;
    void WatchWindow();
    void FollowLater();
    void Follow();

    QWidget* m_pPage;
    CChildCamDispDlg* m_pPanel;
    QPointer<QWidget> m_pWindow;  // the window whose moves the rectangle follows
    QRect m_PlacedRect;  // what the host was last told, in screen coordinates
    int m_nCamera = 0;
    bool m_bCameraPending = false;  // chosen before the host was told where the picture goes
    bool m_bFollowQueued = false;
    std::function<void(int)> m_Chooser;
};
