/*
 * Edits the TV output settings: the mode, the set of cameras to switch through, the switching time
 * and the on-screen font. The sixteen check boxes show one page of the four 16-bit words in
 * m_Mask. TakeBoxes and ShowBoxes copy between the boxes and the current word, so a page must be
 * taken before m_nPage changes. The binder moves the mode and the mask through closures over
 * m_nMode and m_Mask, and moves the lists through their entries. SetMode and ApplyMode keep the
 * radios and the enabled controls in step with the board and the camera count. Nothing is stored
 * until Apply.
 */
#include "pages/system/setuptvoutdlg.h"

#include "ui_setuptvoutdlg.h"

#include "app/configapp.h"
#include "store/framebudget.h"
#include "store/settingcatalogue.h"

#include <QButtonGroup>
#include <QFontDatabase>

namespace {

const QString kDefaultFont = QStringLiteral("MS Sans Serif");
// An index into the size list, which runs 8, 10, … 38: 8 + 7 × 2 = 22.
constexpr int kDefaultSizeEntry = 7;  // "22"

// The font families by the names the recorder knows them by, in the
// platform's order. A family that two foundries share is listed by Qt once
// per foundry, as "Family [Foundry]"; it is offered once, plainly.
QStringList FontFamilies()
{
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        QString name = family;
        // For example, "Helvetica [Adobe]" becomes "Helvetica"; a name that starts with " [" is
        // left whole.
        const qsizetype foundry = name.lastIndexOf(QLatin1String(" ["));
        if (foundry > 0 && name.endsWith(u']'))
            name.truncate(foundry);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// Leading hexadecimal digits, as the recorder reads a mask word.
uint16_t hexWord(QStringView text)
{
    // For example, "00ff" gives 255, and "1g3" stops at g and gives 1; empty or non-hex text gives
    // 0.
    uint32_t value = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = value * 16 + uint32_t(digit);
    }
    return uint16_t(value);
}

bool timeShared()
{
    return BoardModel::IsTimeShared(GetConfigApp().m_HwInfo.boardModel);
}

} // namespace

CSetupTvoutDlg::CSetupTvoutDlg(QWidget* parent) : CSubDialog(parent), ui(std::make_unique<Ui::CSetupTvoutDlg>())
{
    OnInitDialog();
}

CSetupTvoutDlg::~CSetupTvoutDlg() = default;

void CSetupTvoutDlg::OnInitDialog()
{
    SetupForm(*ui);

    m_Boxes = {ui->camCheck1,  ui->camCheck2,  ui->camCheck3,  ui->camCheck4,  ui->camCheck5,  ui->camCheck6,
               ui->camCheck7,  ui->camCheck8,  ui->camCheck9,  ui->camCheck10, ui->camCheck11, ui->camCheck12,
               ui->camCheck13, ui->camCheck14, ui->camCheck15, ui->camCheck16};
    m_PageButtons = {ui->pageButton1, ui->pageButton2, ui->pageButton3, ui->pageButton4};
    m_pPageGroup = new QButtonGroup(this);
    for (int page = 0; page < 4; ++page)
        m_pPageGroup->addButton(m_PageButtons[size_t(page)], page);
    ui->pageButton1->setChecked(true);

    // Labels the boxes before the settings load; the second call below shows the loaded mask.
    ShowBoxes();

    for (int s = 2; s <= 30; ++s)
        ui->switchingCombo->addItem(QString::asprintf("%02d", s));
    ui->fontCombo->addItems(FontFamilies());
    for (int size = 8; size <= 38; size += 2)
        ui->sizeCombo->addItem(QString::number(size));
    // Runs before loading, so settings kept when unstored leave these choices in place.
    SelectListDefaults();

    BindSettings();
    m_Binder.Load(0);
    ShowBoxes();
    LayoutForCameraCount();
    LayoutForBoardModel();
    // Sets the radios from the loaded mode, which is forced to switching on time-shared boards.
    SetMode(m_nMode);

    connect(ui->overlayRadio, &QRadioButton::clicked, this, [this] { SetMode(ModeOverlay); });
    connect(ui->switchRadio, &QRadioButton::clicked, this, [this] { SetMode(ModeSwitching); });
    connect(ui->notUseRadio, &QRadioButton::clicked, this, [this] { SetMode(ModeNotUsed); });
    connect(m_pPageGroup, &QButtonGroup::idClicked, this, &CSetupTvoutDlg::SwitchPage);
    connect(ui->resetButton, &QPushButton::clicked, this, &CSetupTvoutDlg::OnReset);
    ConnectButtons(ui->applyButton, ui->closeButton);
}

void CSetupTvoutDlg::SelectListDefaults()
{
    ui->switchingCombo->setCurrentIndex(0);
    const int font = ui->fontCombo->findText(kDefaultFont, Qt::MatchFixedString);
    if (font >= 0)
        ui->fontCombo->setCurrentIndex(font);
    ui->sizeCombo->setCurrentIndex(kDefaultSizeEntry);
}

void CSetupTvoutDlg::BindSettings()
{
    // In the order they are stored. Nothing stored is mode 0 and no camera;
    // the lists then keep their first choices.
    m_Binder.Bind(Setting::TvoutMode, {[this](const QString& text) { m_nMode = LeadingNumber(text); },
                                       [this] { return QString::number(m_nMode); }})
        .Bind(Setting::TvoutCameraMask,
              {[this](const QString& text) {
                   // A shorter text leaves the words as they are.
                   if (text.size() >= 16)
                       for (int word = 0; word < 4; ++word)
                           m_Mask[size_t(word)] = hexWord(QStringView(text).mid(word * 4, 4));
               },
               [this] { return QString::asprintf("%04x%04x%04x%04x", m_Mask[0], m_Mask[1], m_Mask[2], m_Mask[3]); }})
        .Bind(Setting::TvoutSwitchingTime, EntryStartingWith(ui->switchingCombo))
        .KeepWhenUnstored()
        .Bind(Setting::TvoutOsdFontName, EntryStartingWith(ui->fontCombo))
        .KeepWhenUnstored()
        .Bind(Setting::TvoutOsdFontSize, EntryStartingWith(ui->sizeCombo))
        .KeepWhenUnstored();
}

void CSetupTvoutDlg::LayoutForCameraCount()
{
    int boxes = 16;
    int pages = 4;
    switch (GetConfigApp().m_HwInfo.cameraCount) {
    case 4: boxes = 4; pages = 0; break;
    case 8: boxes = 8; pages = 0; break;
    case 16: pages = 0; break;
    case 32: pages = 2; break;
    case 48: pages = 3; break;
    default: break;
    }
    // For example, 8 cameras hide boxes 9 to 16 and every page button; 32 cameras keep pages 1 and
    // 2; any other count keeps all 16 boxes and 4 pages.
    for (int i = boxes; i < 16; ++i)
        m_Boxes[size_t(i)]->hide();
    for (int p = pages; p < 4; ++p)
        m_PageButtons[size_t(p)]->hide();
}

void CSetupTvoutDlg::LayoutForBoardModel()
{
    ui->notUseRadio->hide();
    if (!timeShared())
        return;
    // These boards cannot overlay the screen, nor draw their own text.
    ui->osdGroup->hide();
    ui->overlayRadio->setEnabled(false);
    ui->switchRadio->setEnabled(true);
}

void CSetupTvoutDlg::SetMode(int mode)
{
    // Boards without the overlay always switch; what is stored changes only on Apply.
    m_nMode = timeShared() ? ModeSwitching : mode;
    QRadioButton* radios[] = {ui->overlayRadio, ui->switchRadio, ui->notUseRadio};
    if (m_nMode >= ModeOverlay && m_nMode <= ModeNotUsed) {
        // The enum values 0 to 2 are also the array indexes.
        radios[m_nMode]->setChecked(true);
    } else {
        // A stored mode outside the three: no button stands for it.
        for (QRadioButton* radio : radios) {
            // An exclusive radio cannot be unchecked directly, so exclusivity is lifted for the
            // uncheck; OnApply then writes the stored mode back unchanged.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
    ApplyMode();
}

void CSetupTvoutDlg::ApplyMode()
{
    int boxes = 16;
    int pages = 0;
    switch (GetConfigApp().m_HwInfo.cameraCount) {
    case 4: boxes = 4; break;
    case 8: boxes = 8; break;
    case 16: break;
    case 32: pages = 2; break;
    case 48: pages = 3; break;
    case 64: pages = 4; break;
    default: boxes = 0; break;  // other counts leave the boxes and page buttons as they are
    }
    const bool switching = m_nMode == ModeSwitching;
    // With 64 cameras, all 16 boxes and all 4 page buttons follow the mode.
    for (int i = 0; i < boxes; ++i)
        m_Boxes[size_t(i)]->setEnabled(switching);
    for (int p = 0; p < pages; ++p)
        m_PageButtons[size_t(p)]->setEnabled(switching);
    ui->switchingCombo->setEnabled(switching);
    // ModeNotUsed disables the font lists as well as the camera choices.
    const bool text = m_nMode == ModeOverlay || m_nMode == ModeSwitching;
    ui->fontCombo->setEnabled(text);
    ui->sizeCombo->setEnabled(text);
}

void CSetupTvoutDlg::TakeBoxes()
{
    uint16_t word = 0;
    for (int i = 0; i < 16; ++i)
        if (m_Boxes[size_t(i)]->isChecked())
            word |= uint16_t(1u << i);
    m_Mask[size_t(m_nPage)] = word;
}

void CSetupTvoutDlg::ShowBoxes()
{
    const QString label = GetLangText("F040016 ");
    const uint16_t word = m_Mask[size_t(m_nPage)];
    for (int i = 0; i < 16; ++i) {
        QCheckBox* box = m_Boxes[size_t(i)];
        // Numbered from the page: on page 2, box 0 is camera 33.
        box->setText(label + QString::asprintf("%02d", m_nPage * 16 + i + 1));
        box->setChecked(word & (1u << i));
    }
}

void CSetupTvoutDlg::SwitchPage(int page)
{
    if (page < 0 || page > 3)
        return;
    // Taken before the page changes, or the checks on the page being left would be lost.
    TakeBoxes();
    m_nPage = page;
    // Keeps the group's checked button in step when the page is chosen by something other than a
    // click.
    m_PageButtons[size_t(page)]->setChecked(true);
    ShowBoxes();
}

void CSetupTvoutDlg::OnReset()
{
    // Clears all four pages, not only the one shown; nothing is stored until Apply.
    m_Mask = {};
    ShowBoxes();
    SelectListDefaults();
    SetMode(ModeOverlay);
}

void CSetupTvoutDlg::OnApply()
{
    // With no radio checked, m_nMode keeps its value, so a stored mode outside the three is
    // written back as it was.
    if (ui->overlayRadio->isChecked())
        m_nMode = ModeOverlay;
    else if (ui->switchRadio->isChecked())
        m_nMode = ModeSwitching;
    else if (ui->notUseRadio->isChecked())
        m_nMode = ModeNotUsed;
    // The shown page is taken in before storing, because edits on it are not yet in m_Mask.
    TakeBoxes();
    // The mask is written as four 4-digit hex words, so {3, 0, 0, 0} becomes "0003000000000000".
    m_Binder.Store(0);
}
