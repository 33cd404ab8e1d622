#include "pages/camera/setupcameradlg.h"

#include "ui_setupcameradlg.h"

#include "controls/colorref.h"
#include "app/configapp.h"
#include "app/hostmessage.h"
#include "pages/camera/childlinkcontroldlg.h"
#include "pages/camera/childlinksensordlg.h"
#include "pages/camera/childpantiltdlg.h"
#include "pages/camera/childselcamera.h"
#include "platform/gui/prompter.h"
#include "setupwnd/livepreview.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

// Positions in the camera page's row list.
enum CameraRow : std::size_t {
    RowBrightness, RowHue, RowContrast, RowSaturation, RowTitle, RowColor, RowFont, RowLinkSensor,
    RowLinkControl, RowSensorFrom = 15, RowSensorTo, RowFullScreenMask, RowFullScreenDwell,
};

// What a camera stores from the page, in the order it is written. The
// pan/tilt panel's own rows follow.
const std::size_t kStoredRows[] = {
    RowBrightness, RowHue,      RowContrast,    RowSaturation,     RowTitle,          RowColor,          RowFont,
    RowLinkSensor, RowSensorFrom, RowSensorTo, RowLinkControl, RowFullScreenMask, RowFullScreenDwell,
};
// What "Default all camera setting" writes to every camera; each camera keeps
// its full-screen popup.
const std::size_t kDefaultAllRows[] = {
    RowTitle,      RowColor,      RowFont,     RowBrightness,  RowHue, RowContrast, RowSaturation,
    RowLinkSensor, RowSensorFrom, RowSensorTo, RowLinkControl,
};
// What the default buttons put back into the controls (the title only when not opening).
const std::size_t kDefaultRows[] = {
    RowBrightness, RowHue, RowContrast, RowSaturation, RowLinkControl, RowLinkSensor, RowSensorFrom, RowSensorTo,
    RowColor,      RowFont,
};
// Host commands of the live adjustment, in the order the defaults send them.
const std::pair<std::size_t, uintptr_t> kAdjustCommands[] = {
    {RowBrightness, 6}, {RowContrast, 7}, {RowHue, 8}, {RowSaturation, 9},
};

constexpr uint32_t kModelFullSaturation = 0x10412;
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
    m_nDefaultSaturation = app.m_HwInfo.boardModel == kModelFullSaturation ? 100 : 50;

    PlacePanel(m_pSelCamera = new CChildSelCamera, ui->selCameraFrame);
    m_pPreview = new CLivePreview(this, ui->previewFrame);
    PlacePanel(m_pLinkSensor = new CChildLinkSensorDlg, ui->linkSensorFrame);
    PlacePanel(m_pLinkControl = new CChildLinkControlDlg, ui->linkControlFrame);
    PlacePanel(m_pPantilt = new CChildPantiltDlg, ui->pantiltFrame);
    // The dialog's camera is chosen as if the operator had pressed its button.
    m_pPreview->SetCameraChooser([this](int camera) { m_pSelCamera->SetCamera(camera); });

    FillFontList();
    SetDefaults(true);
    SetCaptions();
    app.m_ConfigDB.ResetModData();
    LoadCamera(0);
    if (app.m_HwInfo.boardModel == BoardModel::kIpServer)
        ui->sensorCheck->setEnabled(false);

    connect(m_pSelCamera, &CChildSelCamera::cameraSelected, this, &CSetupCameraDlg::OnCameraSelected);
    const std::pair<std::size_t, QLabel*> readouts[] = {
        {RowBrightness, ui->brightnessValue}, {RowHue, ui->hueValue},
        {RowContrast, ui->contrastValue},     {RowSaturation, ui->saturationValue},
    };
    for (const auto& [row, value] : readouts) {
        QSlider* slider = Slider(row);
        value->setNum(slider->value());
        connect(slider, &QSlider::valueChanged, value, qOverload<int>(&QLabel::setNum));
        // Actions are what the operator does (drag, keys, wheel, clicks);
        // loading a camera sets values without them.
        connect(slider, &QSlider::actionTriggered, this, [this, row = row] { OnSliderScrolled(row); });
    }
    connect(ui->colorButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnColorButton);
    connect(ui->defaultButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnDefaultCamera);
    connect(ui->defaultAllButton, &QPushButton::clicked, this, &CSetupCameraDlg::OnDefaultAllCameras);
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

void CSetupCameraDlg::SetCaptions()
{
    ui->positionGroup->setTitle(GetLangText("H010001"));
    ui->pantiltGroup->setTitle(GetLangText("H010002"));
    ui->linkSensorGroup->setTitle(GetLangText("H010003"));
    ui->linkControlGroup->setTitle(GetLangText("H010004"));
    ui->adjustGroup->setTitle(GetLangText("H010005"));
    ui->brightnessLabel->setText(GetLangText("H010006"));
    ui->hueLabel->setText(GetLangText("H010007"));
    ui->contrastLabel->setText(GetLangText("H010008"));
    ui->saturationLabel->setText(GetLangText("H010009"));
    ui->fullScreenGroup->setTitle(GetLangText("H010023"));
    ui->motionCheck->setText(GetLangText("H010026"));
    ui->sensorCheck->setText(GetLangText("H010027"));
    ui->dwellLabel->setText(GetLangText("H010022"));
    ui->defaultButton->setText(GetLangText("H010024"));
    ui->defaultAllButton->setText(GetLangText("H010025"));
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

QSlider* CSetupCameraDlg::Slider(std::size_t row) const
{
    switch (row) {
    case RowBrightness: return ui->brightnessSlider;
    case RowHue: return ui->hueSlider;
    case RowContrast: return ui->contrastSlider;
    case RowSaturation: return ui->saturationSlider;
    default: return nullptr;
    }
}

QString CSetupCameraDlg::RowDefault(std::size_t row) const
{
    // Boards of one model start with full saturation.
    if (row == RowSaturation)
        return QString::number(m_nDefaultSaturation);
    return QLatin1String(CatalogueRow(SettingList::Camera, row).defaultValue);
}

void CSetupCameraDlg::ShowValue(std::size_t row, const QString& value)
{
    switch (row) {
    case RowBrightness:
    case RowHue:
    case RowContrast:
    case RowSaturation:
        Slider(row)->setValue(LeadingNumber(value));
        break;
    case RowTitle:
        ui->titleEdit->setText(value);
        break;
    case RowColor:
        SetColor(static_cast<uint32_t>(LeadingNumber(value)));
        break;
    case RowFont:
        SelectFont(value);
        break;
    case RowLinkSensor:
        m_pLinkSensor->SetMask(static_cast<uint32_t>(SignedLeadingNumber(value)));
        break;
    case RowSensorFrom:
        m_pLinkSensor->SetFromTime(LeadingNumber(value));
        break;
    case RowSensorTo:
        m_pLinkSensor->SetToTime(LeadingNumber(value));
        break;
    case RowLinkControl:
        m_pLinkControl->SetMask(static_cast<uint32_t>(SignedLeadingNumber(value)));
        break;
    case RowFullScreenMask: {
        const int mask = LeadingNumber(value);
        ui->motionCheck->setChecked(mask & kFullScreenMotion);
        ui->sensorCheck->setChecked(mask & kFullScreenSensor);
        break;
    }
    case RowFullScreenDwell:
        ui->dwellEdit->setText(value);
        break;
    default:
        break;
    }
}

QString CSetupCameraDlg::ValueOf(std::size_t row) const
{
    switch (row) {
    case RowBrightness:
    case RowHue:
    case RowContrast:
    case RowSaturation:
        return QString::number(Slider(row)->value());
    case RowTitle:
        return ui->titleEdit->text();
    case RowColor:
        return QString::number(m_nColor);
    case RowFont:
        return ui->fontList->currentText();
    case RowLinkSensor:
        return QString::number(m_pLinkSensor->GetMask());
    case RowSensorFrom:
        return m_pLinkSensor->GetTimes().first;
    case RowSensorTo:
        return m_pLinkSensor->GetTimes().second;
    case RowLinkControl:
        return QString::number(m_pLinkControl->GetMask());
    case RowFullScreenMask:
        return QString::number((ui->motionCheck->isChecked() ? kFullScreenMotion : 0)
                               | (ui->sensorCheck->isChecked() ? kFullScreenSensor : 0));
    case RowFullScreenDwell:
        return ui->dwellEdit->text();
    default:
        return {};
    }
}

void CSetupCameraDlg::LoadCamera(int camera)
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    for (std::size_t row : kStoredRows) {
        QString value;
        if (!db.GetModData(QLatin1String(CatalogueRow(SettingList::Camera, row).code), camera, value))
            value = RowDefault(row);
        ShowValue(row, value);
    }
    m_pPantilt->LoadPtz(camera);
}

void CSetupCameraDlg::WriteRows(std::span<const std::size_t> rows, int camera) const
{
    for (std::size_t row : rows)
        SaveSetting(QLatin1String(CatalogueRow(SettingList::Camera, row).code), camera, ValueOf(row), RowDefault(row));
    m_pPantilt->SavePtz(camera);
}

bool CSetupCameraDlg::SaveCameraData()
{
    WriteRows(kStoredRows, m_nCurrentCamera);
    return true;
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

void CSetupCameraDlg::OnSliderScrolled(std::size_t row)
{
    if (IsLocal())
        SendAdjustment(row);
}

void CSetupCameraDlg::SendAdjustment(std::size_t row)
{
    const CConfigApp& app = GetConfigApp();
    const int perBoard = static_cast<int>(app.m_HwInfo.camerasPerBoard);
    if (perBoard <= 0)
        return;  // no board and channel can be named
    const auto command = std::find_if(std::begin(kAdjustCommands), std::end(kAdjustCommands),
                                      [row](const auto& c) { return c.first == row; });
    tagAdjustInfo info;
    info.board = m_nCurrentCamera / perBoard + 1;
    info.channel = m_nCurrentCamera % perBoard + 1;
    // While dragging, the position leads the value.
    info.value = Slider(row)->sliderPosition();
    SendHostMessage(app.m_pDvrWnd, WM_HOST_COMMAND, command->second, reinterpret_cast<intptr_t>(&info), this);
}

void CSetupCameraDlg::SetDefaults(bool initial)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (std::size_t row : kDefaultRows)
        ShowValue(row, RowDefault(row));
    m_pPantilt->ResetPtz();
    if (!initial) {
        ShowValue(RowTitle, RowDefault(RowTitle));
        for (const auto& [row, command] : kAdjustCommands)
            SendAdjustment(row);
    }
    QApplication::restoreOverrideCursor();
}

void CSetupCameraDlg::OnDefaultCamera()
{
    SetDefaults(false);
}

void CSetupCameraDlg::OnDefaultAllCameras()
{
    SetDefaults(false);
    const int cameras = static_cast<int>(GetConfigApp().m_HwInfo.cameraCount);
    for (int camera = 0; camera < cameras; ++camera)
        WriteRows(kDefaultAllRows, camera);
}
