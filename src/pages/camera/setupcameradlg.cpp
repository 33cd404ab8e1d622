#include "pages/camera/setupcameradlg.h"

#include "ui_setupcameradlg.h"

#include "controls/colorref.h"
#include "app/configapp.h"
#include "app/hostmessage.h"
#include "pages/camera/childlinkcontroldlg.h"
#include "pages/camera/childlinksensordlg.h"
#include "pages/camera/childpantiltdlg.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/copytodlg.h"
#include "platform/gui/prompter.h"
#include "setupwnd/livepreview.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"
#include "store/settingscopy.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

// The live adjustments: slider, its readout and the host command it sends,
// in the order the defaults send them.
struct Adjustment
{
    QSlider* Ui::CSetupCameraDlg::*slider;
    QLabel* Ui::CSetupCameraDlg::*readout;
    uintptr_t command;
};
const Adjustment kAdjustments[] = {
    {&Ui::CSetupCameraDlg::brightnessSlider, &Ui::CSetupCameraDlg::brightnessValue, 6},
    {&Ui::CSetupCameraDlg::contrastSlider, &Ui::CSetupCameraDlg::contrastValue, 7},
    {&Ui::CSetupCameraDlg::hueSlider, &Ui::CSetupCameraDlg::hueValue, 8},
    {&Ui::CSetupCameraDlg::saturationSlider, &Ui::CSetupCameraDlg::saturationValue, 9},
};

constexpr uint32_t kFullScreenMotion = 0x1;
constexpr uint32_t kFullScreenSensor = 0x2;

bool IsLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

bool LessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// What the default buttons leave as it is: each camera keeps its full-screen popup.
SettingPick KeptByDefaults()
{
    return SettingPick::Except({Setting::FullScreenMask, Setting::FullScreenDwellTime});
}

// A link panel's mask ("%d").
template <typename Panel>
SettingAdapter PanelMask(Panel* panel)
{
    return {[panel](const QString& text) { panel->SetMask(static_cast<uint32_t>(SignedLeadingNumber(text))); },
            [panel] { return QString::number(panel->GetMask()); }};
}

} // namespace

CSetupCameraDlg::CSetupCameraDlg(CDlgConfigMain* owner)
    : CSetupPage(owner), ui(std::make_unique<Ui::CSetupCameraDlg>())
{
}

CSetupCameraDlg::~CSetupCameraDlg() = default;

void CSetupCameraDlg::OnInitDialog()
{
    CConfigApp& app = GetConfigApp();
    ui->setupUi(this);
    m_nCurrentCamera = 0;
    app.m_nCurCamera = 0;

    PlacePanel(m_pSelCamera = new CChildSelCamera, ui->selCameraFrame);
    m_pPreview = new CLivePreview(this, ui->previewFrame);
    PlacePanel(m_pLinkSensor = new CChildLinkSensorDlg, ui->linkSensorFrame);
    PlacePanel(m_pLinkControl = new CChildLinkControlDlg, ui->linkControlFrame);
    PlacePanel(m_pPantilt = new CChildPantiltDlg, ui->pantiltFrame);
    // The dialog's camera is chosen as if the operator had pressed its button.
    m_pPreview->SetCameraChooser([this](int camera) { m_pSelCamera->SetCamera(camera); });

    FillFontList();
    BindSettings();
    SetDefaults(true);
    app.m_ConfigDB.ResetModData();
    LoadCamera(0);
    if (app.m_HwInfo.boardModel == BoardModel::kIpServer)
        ui->sensorCheck->setEnabled(false);

    connect(m_pSelCamera, &CChildSelCamera::cameraSelected, this, &CSetupCameraDlg::OnCameraSelected);
    for (const Adjustment& adjustment : kAdjustments) {
        QSlider* slider = ui.get()->*adjustment.slider;
        QLabel* readout = ui.get()->*adjustment.readout;
        readout->setNum(slider->value());
        connect(slider, &QSlider::valueChanged, readout, qOverload<int>(&QLabel::setNum));
        // Actions are what the operator does (drag, keys, wheel, clicks);
        // loading a camera sets values without them.
        connect(slider, &QSlider::actionTriggered, this,
                [this, slider, command = adjustment.command] { OnSliderScrolled(slider, command); });
    }
    connect(ui->colorButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnColorButton);
    connect(ui->defaultButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnDefaultCamera);
    connect(ui->defaultAllButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnDefaultAllCameras);
    connect(ui->copyButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnCopyTo);
}

void CSetupCameraDlg::BindSettings()
{
    // In the order a camera is stored; the pan/tilt panel stores its own after these.
    m_Binder.Bind(Setting::Brightness, ui->brightnessSlider)
        .Bind(Setting::Hue, ui->hueSlider)
        .Bind(Setting::Contrast, ui->contrastSlider)
        .Bind(Setting::Saturation, ui->saturationSlider)
        .WithDefault(UnstoredValue(Setting::Saturation, GetConfigApp().m_HwInfo))
        .Bind(Setting::CameraPosition, ui->titleEdit)
        .Bind(Setting::PositionColor, {[this](const QString& text) { SetColor(static_cast<uint32_t>(LeadingNumber(text))); },
                                       [this] { return QString::number(m_nColor); }})
        .Bind(Setting::PositionFont, {[this](const QString& text) { SelectFont(text); },
                                      [this] { return ui->fontList->currentText(); }})
        .Bind(Setting::LinkToSensor, PanelMask(m_pLinkSensor))
        .Bind(Setting::SensorWorkingFrom, {[this](const QString& text) { m_pLinkSensor->SetFromTime(LeadingNumber(text)); },
                                           [this] { return m_pLinkSensor->GetTimes().first; }})
        .Bind(Setting::SensorWorkingTo, {[this](const QString& text) { m_pLinkSensor->SetToTime(LeadingNumber(text)); },
                                         [this] { return m_pLinkSensor->GetTimes().second; }})
        .Bind(Setting::LinkToControl, PanelMask(m_pLinkControl))
        .Bind(Setting::FullScreenMask,
              CheckMask({{ui->motionCheck, kFullScreenMotion}, {ui->sensorCheck, kFullScreenSensor}}, MaskText::Decimal))
        .Bind(Setting::FullScreenDwellTime, ui->dwellEdit);
}

void CSetupCameraDlg::PlacePanel(CChildDialog* panel, QWidget* frame)
{
    panel->CreateGenericChildDialog(this, frame);
    panel->setSizePolicy(frame->sizePolicy());
    panel->setMinimumSize(frame->minimumSize());
    // Inside a group box the box's own shading shows through.
    if (frame->parentWidget() != this)
        panel->setAutoFillBackground(false);
    // From here on the frame's layout keeps the panel in the frame's place on every size change.
    delete frame->parentWidget()->layout()->replaceWidget(frame, panel);
    panel->show();
}

void CSetupCameraDlg::FillFontList()
{
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    std::sort(families.begin(), families.end(), LessNoCase);
    families.removeDuplicates();
    ui->fontList->clear();
    ui->fontList->addItems(families);
}

void CSetupCameraDlg::SelectFont(const QString& family)
{
    QComboBox* list = ui->fontList;
    int index = list->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // The title is drawn by the recorder, whose fonts need not be this
        // PC's: a stored name that is not installed here is still offered,
        // so it is written back as it was.
        index = 0;
        while (index < list->count() && !LessNoCase(family, list->itemText(index)))
            ++index;
        list->insertItem(index, family);
    }
    list->setCurrentIndex(index);
}

void CSetupCameraDlg::SetColor(uint32_t colorRef)
{
    m_nColor = colorRef;
    QPixmap swatch(ui->colorButton->iconSize());
    swatch.fill(ColorFromRef(colorRef));
    QPainter painter(&swatch);
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    ui->colorButton->setIcon(QIcon(swatch));
}

void CSetupCameraDlg::OnColorButton()
{
    const QColor chosen = GetConfigApp().Prompter().GetColor(this, ColorFromRef(m_nColor), GetLangText("H010001"));
    if (chosen.isValid())
        SetColor(ColorToRef(chosen));
}

void CSetupCameraDlg::LoadCamera(int camera)
{
    m_Binder.Load(camera);
    m_pPantilt->LoadPtz(camera);
}

bool CSetupCameraDlg::SaveCameraData()
{
    m_Binder.Store(m_nCurrentCamera);
    m_pPantilt->SavePtz(m_nCurrentCamera);
    return true;
}

void CSetupCameraDlg::ReloadSettings()
{
    LoadCamera(m_nCurrentCamera);
}

void CSetupCameraDlg::StoreSettings(bool)
{
    SaveCameraData();
}

void CSetupCameraDlg::OnCameraSelected(int camera)
{
    CConfigApp& app = GetConfigApp();
    SaveCameraData();
    m_nCurrentCamera = camera;
    app.m_nCurCamera = camera;
    m_pPreview->ShowCamera(camera);
    // In either mode: a model chosen next takes its ID from this camera.
    m_pPantilt->OnCameraSelected(camera);
    LoadCamera(camera);
}

void CSetupCameraDlg::LeavePage()
{
    // The motion page offers tracking from the pan/tilt choice.
    m_pPantilt->SavePtz(GetConfigApp().m_nCurCamera);
}

CLivePreview* CSetupCameraDlg::Preview() const
{
    return m_pPreview;
}

void CSetupCameraDlg::OnSliderScrolled(QSlider* slider, uintptr_t command)
{
    if (IsLocal())
        SendAdjustment(slider, command);
}

void CSetupCameraDlg::SendAdjustment(QSlider* slider, uintptr_t command)
{
    const CConfigApp& app = GetConfigApp();
    const int perBoard = static_cast<int>(app.m_HwInfo.camerasPerBoard);
    if (perBoard <= 0)
        return;  // no board and channel can be named
    tagAdjustInfo info;
    info.board = m_nCurrentCamera / perBoard + 1;
    info.channel = m_nCurrentCamera % perBoard + 1;
    // While dragging, the position leads the value.
    info.value = slider->sliderPosition();
    SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, command, reinterpret_cast<intptr_t>(&info), this);
}

void CSetupCameraDlg::SetDefaults(bool initial)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The title is emptied only by the buttons.
    m_Binder.ShowDefaults(initial ? SettingPick::Except({Setting::CameraPosition, Setting::FullScreenMask,
                                                         Setting::FullScreenDwellTime})
                                  : KeptByDefaults());
    m_pPantilt->ResetPtz();
    if (!initial) {
        for (const Adjustment& adjustment : kAdjustments)
            SendAdjustment(ui.get()->*adjustment.slider, adjustment.command);
    }
    QApplication::restoreOverrideCursor();
}

void CSetupCameraDlg::OnDefaultCamera()
{
    SetDefaults(false);
}

void CSetupCameraDlg::OnDefaultAllCameras()
{
    // It reaches every camera, not only the one on show: asked first.
    CConfigApp& app = GetConfigApp();
    const int cameras = static_cast<int>(app.m_HwInfo.cameraCount);
    if (app.Prompter().MessageBox(this, app.FormatLangText(QStringLiteral("H010028"), "d", {cameras}),
                                  GetLangText("A010019"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question)
        != QMessageBox::Yes)
        return;
    SetDefaults(false);
    for (int camera = 0; camera < cameras; ++camera) {
        m_Binder.Store(camera, KeptByDefaults());
        m_pPantilt->SavePtz(camera);
    }
}

void CSetupCameraDlg::OnCopyTo()
{
    static constexpr CopyGroup kGroups[] = {CopyGroup::PictureAdjustment, CopyGroup::TitleStyle, CopyGroup::Links};
    CCopyToDlg::Offer(this, Owner(), CCopyToDlg::Items::Cameras, m_nCurrentCamera, kGroups);
}
