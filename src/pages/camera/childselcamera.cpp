/*
 * Shows a label, sixteen camera buttons and "<" and ">" group buttons in one row, paging through
 * the recorder's cameras sixteen at a time. m_nGroup selects the page; ShowGroup skins and shows
 * the buttons whose cameras exist in it and hides the rest. A press marks its button and emits
 * cameraSelected with the camera's absolute index, and stepping or SetCamera moves the page and
 * presses a button the same way. FitCaptions, run on every resize, shrinks the caption font until
 * the longest camera name fits a button.
 */
#include "pages/camera/childselcamera.h"

#include "app/configapp.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

int CameraCount()
{
    return static_cast<int>(GetConfigApp().m_HwInfo.cameraCount);
}

// Looks of the button: its group of skins, its own images' name, its caption.
void Skin(CxSkinButton& button, const QString& set, const QString& name, const QString& caption)
{
    const CConfigApp& app = GetConfigApp();
    button.m_strBaseDir = app.m_strBaseDir;
    button.SetSkinInfo(set, name, set, caption, 0xFFFFFF, app.m_bmpSkin[CConfigApp::SkinNormal],
                       app.m_bmpSkin[CConfigApp::SkinOver], app.m_bmpSkin[CConfigApp::SkinDown],
                       app.m_bmpSkin[CConfigApp::SkinDisabled], app.m_bmpSkin[CConfigApp::SkinMask]);
}

} // namespace

CChildSelCamera::CChildSelCamera()
    : m_btnPrev(this), m_btnNext(this)
{
}

CChildSelCamera::~CChildSelCamera() = default;

bool CChildSelCamera::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    const int cameras = CameraCount();
    // With 8 cameras only positions 0 to 7 can ever be used; with 40, all sixteen.
    m_nButtonsInUse = std::min(cameras, kButtons);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* label = new QLabel(GetLangText("H010021"), this);
    label->setObjectName(QStringLiteral("cameraLabel"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(label);
    row->addSpacing(4);
    // All sixteen are made whatever the camera count; ShowGroup hides those without a camera.
    for (int position = 0; position < kButtons; ++position) {
        auto* button = new CxSkinButton(this);
        button->setMinimumWidth(24);
        button->setMaximumWidth(72);
        // The lambda keeps the position, not a camera, since the camera a position stands for
        // depends on the group shown.
        connect(button, &CxSkinButton::clicked, this, [this, position] { OnCameraButton(position); });
        // Buttons take the width; the stretch after them only what they cannot use.
        row->addWidget(button, 100);
        m_pCamButtons[position] = button;
    }
    row->addStretch(1);
    row->addSpacing(4);
    Skin(m_btnPrev, QStringLiteral("GroupPre"), QStringLiteral("GroupPre"), QStringLiteral("<"));
    Skin(m_btnNext, QStringLiteral("GroupNext"), QStringLiteral("GroupNext"), QStringLiteral(">"));
    connect(&m_btnPrev, &CxSkinButton::clicked, this, [this] { OnGroupStep(-1); });
    connect(&m_btnNext, &CxSkinButton::clicked, this, [this] { OnGroupStep(+1); });
    for (CxSkinButton* group : {&m_btnPrev, &m_btnNext}) {
        group->setFixedWidth(24);
        row->addWidget(group);
    }

    // Group buttons only where there is more than one group.
    m_btnPrev.setVisible(cameras > kButtons);
    m_btnNext.setVisible(cameras > kButtons);
    ShowGroup();
    return true;
}

void CChildSelCamera::resizeEvent(QResizeEvent* event)
{
    CChildDialog::resizeEvent(event);
    FitCaptions();
}

void CChildSelCamera::FitCaptions()
{
    // Sixteen buttons share the page's width: the captions shrink until the
    // longest camera name fits.
    if (!m_pCamButtons[0])
        return;  // not made yet
    // The widest caption is taken as that of the highest camera number, such as "Cam40" for 40
    // cameras; the max with 1 keeps it "Cam1" when there are none.
    const QString longest = QStringLiteral("Cam%1").arg(std::max(CameraCount(), 1));
    // Every button is measured by the first one's width, less 8 pixels of margin.
    const int room = m_pCamButtons[0]->width() - 8;
    QFont caption = font();
    // Steps down half a point at a time and stops at 6 points even if the name still does not fit.
    while (caption.pointSizeF() > 6 && QFontMetrics(caption).horizontalAdvance(longest) > room)
        caption.setPointSizeF(caption.pointSizeF() - 0.5);
    for (CxSkinButton* button : m_pCamButtons)
        button->setFont(caption);
}

int CChildSelCamera::GroupCount() const
{
    // Rounds up: 20 cameras give 2 groups, 32 give 2, 33 give 3, none give 0.
    return (CameraCount() + kButtons - 1) / kButtons;
}

void CChildSelCamera::ShowGroup()
{
    // Positions past the last camera (a short last group, or a recorder with
    // fewer than sixteen cameras) have no camera to offer.
    const int cameras = CameraCount();
    for (int position = 0; position < kButtons; ++position) {
        CxSkinButton* button = m_pCamButtons[position];
        // For example group 1, position 3 is camera 19, captioned "Cam20".
        const int camera = kButtons * m_nGroup + position;
        // Hidden positions keep the skin of whatever camera they last showed.
        const bool inUse = position < m_nButtonsInUse && camera < cameras;
        if (inUse) {
            const QString name = QStringLiteral("Cam%1").arg(camera + 1);
            Skin(*button, QStringLiteral("ConfigCam"), name, name);
        }
        button->setVisible(inUse);
    }
}

void CChildSelCamera::OnCameraButton(int position)
{
    const int camera = kButtons * m_nGroup + position;
    // SetEnableBtn gets true only for the pressed position and false for the other fifteen, hidden
    // ones included.
    for (int p = 0; p < kButtons; ++p)
        m_pCamButtons[p]->SetEnableBtn(p == position);
    // Emitted on every press, even of the button already selected.
    emit cameraSelected(camera);
}

void CChildSelCamera::OnGroupStep(int step)
{
    // The group stays within 0 to GroupCount() - 1, the max keeping the range valid with no
    // cameras; a step past either end changes nothing and emits nothing.
    const int group = std::clamp(m_nGroup + step, 0, std::max(GroupCount() - 1, 0));
    if (group == m_nGroup)
        return;
    m_nGroup = group;
    ShowGroup();
    // A new group comes in with its first camera selected, which emits cameraSelected.
    OnCameraButton(0);
}

void CChildSelCamera::SetCamera(int index)
{
    if (index < 0 || index >= CameraCount())
        return;
    // For example index 19 shows group 1 and presses position 3.
    m_nGroup = index / kButtons;
    ShowGroup();
    OnCameraButton(index % kButtons);
}
