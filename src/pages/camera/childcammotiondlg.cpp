/*
 * Keeps one set of motion rectangles for each camera and swaps them in and out of the drawing
 * control as the shown camera changes. The constructor makes the live preview over the placeholder
 * and lays this control over the preview's panel with a margin-free layout. ShowCamera saves the
 * leaving camera's rectangles into its slot, loads the arriving camera's, selects the first drawn
 * one and then moves the preview.
 */
#include "pages/camera/childcammotiondlg.h"

#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/livepreview.h"

#include <QVBoxLayout>

CChildCamMotionDlg::CChildCamMotionDlg(QWidget* page, QWidget* placeholder)
    : m_pPreview(new CLivePreview(page, placeholder))
{
    auto* cover = new QVBoxLayout(m_pPreview->Panel());
    cover->setContentsMargins(0, 0, 0, 0);
    cover->addWidget(this);
}

CChildCamMotionDlg::~CChildCamMotionDlg() = default;

CChildCamMotionDlg::Rects& CChildCamMotionDlg::Kept(int camera)
{
    // Grows the store on demand, so a camera index not seen before gets a slot of default-made
    // rectangles.
    if (std::size_t(camera) >= m_CameraRects.size())
        m_CameraRects.resize(std::size_t(camera) + 1);
    return m_CameraRects[std::size_t(camera)];
}

void CChildCamMotionDlg::ShowCamera(int camera)
{
    if (camera < 0)
        return;
    // Saving must come before m_nCamera changes, or the leaving rectangles would be filed under
    // the new camera; leaving is not used again once the second Kept call may have grown the
    // vector.
    Rects& leaving = Kept(m_nCamera);
    for (int i = 0; i < kRects; ++i)
        leaving[std::size_t(i)] = Rectangle(i);
    m_nCamera = camera;
    const Rects& shown = Kept(camera);
    for (int i = 0; i < kRects; ++i)
        SetRectangle(i, shown[std::size_t(i)]);
    SelectFirstDrawn();
    m_pPreview->ShowCamera(camera);
}

void CChildCamMotionDlg::SelectFirstDrawn()
{
    int first = 0;
    while (first < kRects && Rectangle(first).IsEmpty())
        ++first;
    // When every rectangle is empty, first reaches kRects and that index is passed on.
    SetSelectedIndex(first);
}
