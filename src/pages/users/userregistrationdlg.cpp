/*
 * Edits one account: its name, group, password, memo, permission bits, hidden cameras by page and
 * logoff choice. Callers set the public m_ fields and call DoModal, which loads them into the
 * widgets through OnInitDialog and runs the dialog; OnApply checks the input and saves every field
 * to the user database before accepting. The group drives the rest: ApplyGroup ticks and locks
 * every permission for administrators and clears their camera boxes, while ProtectAccount pins the
 * group of locked accounts as their names are typed. Hidden cameras are held as one bit word per
 * page in m_nHiddenCam, with the boxes showing one page at a time, so FoldCameraPage must run
 * before the page changes and before saving.
 */
#include "pages/users/userregistrationdlg.h"

#include "ui_userregistrationdlg.h"

#include "app/configapp.h"
#include "platform/gui/prompter.h"
#include "store/settingcatalogue.h"
#include "store/userdatabase.h"

namespace {

const QLatin1String kAdministrator("administrator");
// The one protected account kept in the user group, with its password boxes locked and its stored
// password kept.
const QLatin1String kDefault("default");
// Group texts written to the database; the user page maps "Administrators" back to group 0.
const QLatin1String kAdministrators("Administrators");
const QLatin1String kUsers("Users");

// Leading blanks go from the name and the confirmation, never from the password.
QString TrimLeft(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // Everything from the first non-space character on; an all-blank string gives an empty result.
    return text.mid(i);
}

QString Code(const SettingRow& row)
{
    return QLatin1String(row.code);
}

} // namespace

CUserRegistrationDlg::CUserRegistrationDlg(QWidget* parent)
    : CSubDialog(parent), ui(std::make_unique<Ui::CUserRegistrationDlg>())
{
    SetupForm(*ui);
    // Boxes for one camera page; box i stands for bit i of that page's word.
    m_CamBoxes = {ui->camCheck01, ui->camCheck02, ui->camCheck03, ui->camCheck04, ui->camCheck05, ui->camCheck06,
                  ui->camCheck07, ui->camCheck08, ui->camCheck09, ui->camCheck10, ui->camCheck11, ui->camCheck12,
                  ui->camCheck13, ui->camCheck14, ui->camCheck15, ui->camCheck16};
    // Buttons for the camera pages, in page order.
    m_CamPageButtons = {ui->camPage1Button, ui->camPage2Button, ui->camPage3Button, ui->camPage4Button};
    // In bit order.
    m_PermissionBoxes = {ui->searchCheck, ui->todayCheck,  ui->setupCheck, ui->backupCheck, ui->panTiltCheck,
                         ui->quitCheck,   ui->remoteCheck, ui->logCheck,   ui->relayCheck};
    // Box to bit: search is bit 0, up to relay at bit 8, so search and setup ticked make 0x5.
    m_Permissions = CheckMask({{ui->searchCheck, 1 << 0}, {ui->todayCheck, 1 << 1}, {ui->setupCheck, 1 << 2},
                               {ui->backupCheck, 1 << 3}, {ui->panTiltCheck, 1 << 4}, {ui->quitCheck, 1 << 5},
                               {ui->remoteCheck, 1 << 6}, {ui->logCheck, 1 << 7}, {ui->relayCheck, 1 << 8}},
                              MaskText::Hex4);
    // Both password boxes accept at most the store's limit.
    ui->passwordEdit->setMaxLength(CUserDatabase::kPasswordLimit);
    ui->confirmEdit->setMaxLength(CUserDatabase::kPasswordLimit);
    // Said before the password is typed, while the group is the administrators'.
    ui->passwordRule->setText(
        GetConfigApp().FormatLangText(QStringLiteral("A010035"), "d", {kAdministratorPasswordLength}));

    // Clicks rather than toggles, so the code's own setChecked calls do not re-enter ApplyGroup.
    connect(ui->adminRadio, &QAbstractButton::clicked, this, [this] { ApplyGroup(0); });
    connect(ui->userRadio, &QAbstractButton::clicked, this, [this] { ApplyGroup(1); });
    for (int page = 0; page < kCameraPages; ++page)
        connect(m_CamPageButtons[page], &QAbstractButton::clicked, this, [this, page] { SelectCameraPage(page); });
    // textEdited fires only for typing, not for OnInitDialog's setText, which calls ProtectAccount
    // itself.
    connect(ui->nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        ProtectAccount(TrimLeft(text));
    });
    ConnectButtons(ui->okButton, ui->cancelButton);
}

CUserRegistrationDlg::~CUserRegistrationDlg() = default;

bool CUserRegistrationDlg::IsProtectedAccount(const QString& userId)
{
    // An account is protected when the store pins a group to its id.
    return !CUserDatabase::LockedGroup(userId).isEmpty();
}

CUserRegistrationDlg::PasswordFault CUserRegistrationDlg::AdministratorPasswordFault(const QString& password)
{
    // Counted in code points, so a character outside the basic plane counts once.
    const QList<uint> characters = password.toUcs4();
    if (characters.size() < kAdministratorPasswordLength)
        return PasswordFault::TooShort;
    bool letters = false;
    bool digits = false;
    bool others = false;
    for (const uint c : characters) {
        if (QChar::isLetter(c))
            letters = true;
        else if (QChar::isDigit(c))
            digits = true;
        else
            others = true;
    }
    // At least two of the three kinds are needed: "abcdefgh" is OneKind, while "abcd1234" passes
    // if it is long enough.
    return int(letters) + int(digits) + int(others) > 1 ? PasswordFault::None : PasswordFault::OneKind;
}

CUserRegistrationDlg::HiddenCameras CUserRegistrationDlg::ParseHiddenCameras(const QString& text)
{
    HiddenCameras words{};
    // Text too short to hold every page hides no camera at all.
    if (text.size() < 4 * kCameraPages)
        return words;
    for (int page = 0; page < kCameraPages; ++page) {
        bool ok = false;
        // Four hex digits per page: "0003" at the start hides the first two cameras of the first
        // page, and an unreadable group gives 0 for that page only.
        const unsigned word = text.mid(4 * page, 4).toUInt(&ok, 16);
        words[page] = ok ? word : 0;
    }
    return words;
}

QString CUserRegistrationDlg::HiddenCamerasText(const HiddenCameras& words)
{
    // Each word is cut to 16 bits and written as four lowercase hex digits, the layout
    // ParseHiddenCameras reads back.
    return QString::asprintf("%04x%04x%04x%04x", words[0] & 0xFFFF, words[1] & 0xFFFF, words[2] & 0xFFFF,
                             words[3] & 0xFFFF);
}

int CUserRegistrationDlg::DoModal()
{
    // The dialog opens with whatever the caller set in the fields before this call.
    OnInitDialog();
    return Run();
}

void CUserRegistrationDlg::OnInitDialog()
{
    ui->nameEdit->setText(m_strUserName);
    ui->memoEdit->setText(m_strMemo);
    ui->passwordEdit->clear();
    ui->confirmEdit->clear();
    // A name can be typed only for a new account.
    ui->nameEdit->setEnabled(m_nEditFlag == 0);
    // An edited account with a stored password shows a hint in both boxes instead of the password.
    if (m_nEditFlag && !GetConfigApp().m_UserDB.GetModData(Code(Setting::UserPassword), m_strUserName).isEmpty()) {
        ui->passwordEdit->setPlaceholderText(GetLangText("A010034"));
        ui->confirmEdit->setPlaceholderText(GetLangText("A010034"));
    }

    // ProtectAccount may change m_nGroup through ApplyGroup, so the group applied next is the
    // protected one.
    ProtectAccount(m_strUserName);
    ApplyGroup(m_nGroup);
    // Every opening starts on the first camera page.
    m_nCamPage = 0;
    m_CamPageButtons[0]->setChecked(true);
    ShowCameraPage();

    ui->logoffCombo->clear();
    ui->logoffCombo->addItem(GetLangText("A010032"));
    ui->logoffCombo->addItem(GetLangText("A010033"));
    // Entries 0 and 1 are the two fixed choices; entry k from 2 on reads k - 1 hours, so entry 3
    // reads 2 hours.
    for (int hours = 1; hours <= kLogoffEntries - 2; ++hours)
        ui->logoffCombo->addItem(QStringLiteral("%1 %2").arg(hours).arg(GetLangText("A010031")));
    // A stored choice outside the list falls back to the first entry.
    ui->logoffCombo->setCurrentIndex(m_nLogoff >= 0 && m_nLogoff < kLogoffEntries ? m_nLogoff : 0);

    // Extra boxes and page buttons are hidden to match the hardware's camera count.
    HideForCameraCount(GetConfigApp().m_HwInfo.cameraCount);
}

void CUserRegistrationDlg::ProtectAccount(const QString& name)
{
    // Only a protected name counts; any other text maps to an empty account.
    const QString account = IsProtectedAccount(name) ? name : QString();
    // Nothing changes while the name stays as protected, or as unprotected, as before, so typing
    // does not reset the group on every keystroke.
    if (account == m_strProtected)
        return;
    m_strProtected = account;
    const bool isDefault = account == kDefault;
    // The group of a protected account cannot be switched.
    ui->adminRadio->setEnabled(account.isEmpty());
    ui->userRadio->setEnabled(account.isEmpty());
    // "default" gets no password: both boxes are locked and emptied.
    ui->passwordEdit->setEnabled(!isDefault);
    ui->confirmEdit->setEnabled(!isDefault);
    if (isDefault) {
        ui->passwordEdit->clear();
        ui->confirmEdit->clear();
    }
    // "default" is pinned to the user group and every other protected account to administrators.
    if (!account.isEmpty())
        ApplyGroup(isDefault ? 1 : 0);
}

void CUserRegistrationDlg::ApplyGroup(int group)
{
    // Any group other than 0 is the user group.
    m_nGroup = group == 0 ? 0 : 1;
    const bool administrator = m_nGroup == 0;
    ui->adminRadio->setChecked(administrator);
    ui->userRadio->setChecked(!administrator);
    ui->passwordRule->setVisible(administrator);
    // A screen reader says the rule with the password box.
    ui->passwordEdit->setAccessibleDescription(administrator ? ui->passwordRule->text() : QString());
    if (administrator) {
        // Administrators have every permission, and the stored bits are not shown for them.
        for (QCheckBox* box : m_PermissionBoxes)
            box->setChecked(true);
    } else {
        // Users see m_nPermission's bits; for example, 0x5 ticks search and setup.
        m_Permissions.show(QString::asprintf("%04x", m_nPermission));
    }
    for (QCheckBox* box : m_PermissionBoxes)
        box->setEnabled(!administrator);
    for (int i = 0; i < kCamerasPerPage; ++i) {
        // For administrators the boxes are cleared and locked; for users they show bit i of the
        // current page's word.
        m_CamBoxes[i]->setChecked(!administrator && (m_nHiddenCam[m_nCamPage] >> i & 1));
        m_CamBoxes[i]->setEnabled(!administrator);
    }
}

void CUserRegistrationDlg::FoldCameraPage()
{
    // A ticked box i sets bit i, and the word replaces the current page's entry.
    unsigned word = 0;
    for (int i = 0; i < kCamerasPerPage; ++i)
        if (m_CamBoxes[i]->isChecked())
            word |= 1u << i;
    m_nHiddenCam[m_nCamPage] = word & 0xFFFF;
}

void CUserRegistrationDlg::SelectCameraPage(int page)
{
    // The page being left is folded first, or its ticks would be lost when the boxes show the next
    // page.
    FoldCameraPage();
    m_nCamPage = page;
    ShowCameraPage();
}

void CUserRegistrationDlg::ShowCameraPage()
{
    const QString cam = GetLangText("A010028");
    for (int i = 0; i < kCamerasPerPage; ++i) {
        // Numbers run on across pages: box i of page p reads kCamerasPerPage × p + i + 1, two
        // digits wide.
        m_CamBoxes[i]->setText(cam + QString::asprintf("%02d", kCamerasPerPage * m_nCamPage + i + 1));
        m_CamBoxes[i]->setChecked(m_nHiddenCam[m_nCamPage] >> i & 1);
    }
}

void CUserRegistrationDlg::HideForCameraCount(uint32_t cameras)
{
    int boxes = kCamerasPerPage;
    int pages = kCameraPages;
    // 4 and 8 cameras show that many boxes and no page buttons, 16 shows every box without pages,
    // and 32 and 48 show two and three page buttons; any other count keeps every box and page
    // button.
    switch (cameras) {
    case 4: boxes = 4; pages = 0; break;
    case 8: boxes = 8; pages = 0; break;
    case 16: pages = 0; break;
    case 32: pages = 2; break;
    case 48: pages = 3; break;
    default: break;
    }
    for (int i = 0; i < kCamerasPerPage; ++i)
        m_CamBoxes[i]->setVisible(i < boxes);
    for (int page = 0; page < kCameraPages; ++page)
        m_CamPageButtons[page]->setVisible(page < pages);
}

// Information note with the common caption.
void CUserRegistrationDlg::Tell(const QString& text)
{
    GetConfigApp().Prompter().MessageBox(this, text, GetLangText("A010019"), QMessageBox::Ok,
                                         QMessageBox::Information);
}

void CUserRegistrationDlg::OnApply()
{
    const QString name = TrimLeft(ui->nameEdit->text());
    const QString password = ui->passwordEdit->text();
    const QString confirmation = TrimLeft(ui->confirmEdit->text());
    // An empty name returns with no message and nothing saved.
    if (name.isEmpty())
        return;
    // The message states the id length limit.
    if (!CUserDatabase::IsValidUserId(name)) {
        Tell(GetConfigApp().FormatLangText(QStringLiteral("V010008"), "d", {CUserDatabase::kIdLimit}));
        return;
    }
    if (password != confirmation) {
        Tell(GetLangText("V010003"));
        return;
    }
    CUserDatabase& users = GetConfigApp().m_UserDB;
    // Left empty, or the "default" account's: the stored hash, which the store keeps as it is.
    const QString stored = users.GetModData(Code(Setting::UserPassword), name);
    // When keep is true, the stored password stays as it is.
    const bool keep = name == kDefault || password.isEmpty();
    // Keeping needs a stored password, except for "default", which may have none.
    if (keep && stored.isEmpty() && name != kDefault) {
        Tell(GetLangText("V010007"));
        return;
    }

    // A stored hash cannot be judged and keeps working; only a new password is.
    if (m_nGroup == 0 && !keep) {
        // Only a new administrator password is judged; the messages give the length rule or the
        // kinds rule.
        switch (AdministratorPasswordFault(password)) {
        case PasswordFault::None:
            break;
        case PasswordFault::TooShort:
            Tell(GetConfigApp().FormatLangText(QStringLiteral("V010009"), "d", {kAdministratorPasswordLength}));
            return;
        case PasswordFault::OneKind:
            Tell(GetLangText("V010010"));
            return;
        }
    }

    // From here on the input is accepted, and after accept the fields hold the saved values.
    m_strUserName = name;
    m_strMemo = ui->memoEdit->text();
    // Read back from the mask's hex text.
    m_nPermission = m_Permissions.value()->toUInt(nullptr, 16);
    m_nLogoff = ui->logoffCombo->currentIndex();
    // The page on show is folded so its ticks reach the saved mask.
    FoldCameraPage();

    users.SaveModData(Code(Setting::UserGroup), name, m_nGroup == 0 ? kAdministrators : kUsers);
    users.SaveModData(Code(Setting::UserId), name, name);
    // Nothing is written for a kept password with none stored, that is, "default" without one.
    if (!keep || !stored.isEmpty())
        users.SaveModData(Code(Setting::UserPassword), name, keep ? stored : password);
    users.SaveModData(Code(Setting::UserMemo), name, m_strMemo);
    // Permissions and hidden cameras are saved as hex text, the form the user page and
    // ParseHiddenCameras read.
    users.SaveModData(Code(Setting::UserPermission), name, QString::asprintf("%04x", m_nPermission));
    users.SaveModData(Code(Setting::HiddenCameraMask), name, HiddenCamerasText(m_nHiddenCam));
    // The logoff combo's index is stored, not a number of hours.
    users.SaveModData(Code(Setting::LogoffTime), name, QString::number(m_nLogoff));
    // The dialog is accepted only after every field is saved.
    accept();
}
