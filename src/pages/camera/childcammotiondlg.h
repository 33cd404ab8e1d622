#pragma once

#include "controls/motionareactrl.h"

#include <array>
#include <vector>

class CLivePreview;

// The motion areas of the page's cameras, drawn over the live picture of the
// camera shown. It makes the live picture over the page's placeholder and lies
// over it, so the rectangles stay on the picture at every size. The five
// rectangles of each camera are kept while another camera is shown.
class CChildCamMotionDlg : public CMotionAreaCtrl
{
    Q_OBJECT

public:
    // page: the setup page that holds placeholder.
    CChildCamMotionDlg(QWidget* page, QWidget* placeholder);
    ~CChildCamMotionDlg() override;

    CLivePreview* Preview() const { return m_pPreview; }

    // The rectangles of the camera shown so far are kept, camera's come into
    // view with its first drawn one selected, and the live picture shows camera.
    void ShowCamera(int camera);
    int Camera() const { return m_nCamera; }
    // Selects the first rectangle drawn; none when all five are empty.
    void SelectFirstDrawn();

private:
    using Rects = std::array<Rect, kRects>;
    Rects& Kept(int camera);

    CLivePreview* m_pPreview;
    std::vector<Rects> m_CameraRects;
    int m_nCamera = 0;
};
