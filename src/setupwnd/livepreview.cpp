#include "setupwnd/livepreview.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "app/recorderlink.h"
#include "setupwnd/childcamdispdlg.h"
#include "setupwnd/dlgconfigmain.h"

#include <QEvent>
#include <QLayout>

namespace {

constexpr uintptr_t kShowCamera = 1;
constexpr uintptr_t kPlaceLive = 2;

} // namespace

CLivePreview::CLivePreview(QWidget* page, QWidget* placeholder)
    : QObject(page), m_pPage(page), m_pPanel(new CChildCamDispDlg)
{
    m_pPanel->CreateGenericChildDialog(page, placeholder);
    // Hiding the picture must not let the controls around it move in.
    QSizePolicy policy = placeholder->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_pPanel->setSizePolicy(policy);
    m_pPanel->setMinimumSize(placeholder->minimumSize());
    m_pPanel->setMaximumSize(placeholder->maximumSize());
    // From here on the layout keeps the panel in the placeholder's place on every size change.
    if (QLayout* layout = placeholder->parentWidget()->layout())
        delete layout->replaceWidget(placeholder, m_pPanel);
    m_pPanel->installEventFilter(this);
    WatchWindow();
}

CLivePreview::~CLivePreview()
{
    if (m_pWindow)
        m_pWindow->removeEventFilter(this);
}

QRect CLivePreview::ScreenRect() const
{
    return QRect(m_pPanel->mapToGlobal(QPoint(0, 0)), m_pPanel->size());
}

void CLivePreview::Place()
{
    QWidget* host = GetConfigApp().m_pDvrWnd;
    // Where a window's inside lands on screen is known only once it is shown
    // (the window manager frames it); the picture is placed then.
    if (!host || !m_pPanel->window()->isVisible())
        return;
    // The dialog places the picture just before it shows the page, whose
    // layout has then not run since the page was made or last resized.
    if (QLayout* layout = m_pPage->layout()) {
        if (!m_pPage->isVisible())
            layout->invalidate();
        layout->activate();
    }
    m_PlacedRect = ScreenRect();
    tagHostRect rect;
    rect.left = m_PlacedRect.left();
    rect.top = m_PlacedRect.top();
    rect.right = m_PlacedRect.left() + m_PlacedRect.width();
    rect.bottom = m_PlacedRect.top() + m_PlacedRect.height();
    SendHostMessage(host, WM_HOST_COMMAND, kPlaceLive, reinterpret_cast<intptr_t>(&rect), m_pPage);
    if (m_bCameraPending) {
        m_bCameraPending = false;
        SendHostMessage(host, WM_HOST_COMMAND, kShowCamera, m_nCamera, m_pPage);
    }
}

void CLivePreview::Show(bool show)
{
    m_pPanel->setVisible(show);
}

void CLivePreview::ShowCamera(int camera)
{
    // The last picture of another camera must not stand for this one.
    if (camera != m_nCamera)
        m_pPanel->ClearFrame();
    m_nCamera = camera;
    CConfigApp& app = GetConfigApp();
    if (app.m_nConfigType == 1) {
        // The host is told a camera only after the place to draw it in, which
        // it learns once the window is on screen.
        if (!m_pPanel->window()->isVisible())
            m_bCameraPending = true;
        else
            SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, kShowCamera, camera, m_pPage);
    }
    else if (app.m_pSession)
        app.m_pSession->SetCamMask(camera);
}

void CLivePreview::SelectCamera(int camera)
{
    if (m_Chooser)
        m_Chooser(camera);
    else
        ShowCamera(camera);
}

void CLivePreview::SetCameraChooser(std::function<void(int)> chooser)
{
    m_Chooser = std::move(chooser);
}

bool CLivePreview::PutPreviewFrame(const uint8_t* rgb, int camera, int width, int height)
{
    return camera == m_nCamera && m_pPanel->PutFrame(rgb, width, height);
}

void CLivePreview::SetNotLive(const QString& note)
{
    m_pPanel->SetNotLive(note);
}

void CLivePreview::WatchWindow()
{
    QWidget* window = m_pPanel->window();
    if (window == m_pWindow)
        return;
    if (m_pWindow)
        m_pWindow->removeEventFilter(this);
    m_pWindow = window;
    if (window != m_pPanel)
        window->installEventFilter(this);
}

bool CLivePreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The page may have been put into another window since.
        if (watched == m_pPanel) {
            WatchWindow();
            // A page first shown while the link is down.
            if (const auto* dialog = qobject_cast<const CDlgConfigMain*>(m_pWindow.data()); dialog && !dialog->IsLinkUp())
                m_pPanel->SetNotLive(dialog->LinkLostNote());
        }
        FollowLater();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        FollowLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CLivePreview::FollowLater()
{
    // Filters see a window's resize before its layouts move the panel, so
    // the panel's place is read once those events have run.
    if (m_bFollowQueued)
        return;
    m_bFollowQueued = true;
    QMetaObject::invokeMethod(this, &CLivePreview::Follow, Qt::QueuedConnection);
}

void CLivePreview::Follow()
{
    m_bFollowQueued = false;
    if (m_pPanel->isVisible() && ScreenRect() != m_PlacedRect)
        Place();
}
