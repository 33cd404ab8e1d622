#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QPushButton;
namespace Ui { class CUserRegistrationDlg; }

// Adds or edits one account: name, password and confirmation, group, nine
// permissions, the cameras hidden from it (sixteen at a time), memo and
// automatic log-off time. The page fills the fields below, then DoModal;
// OK writes the record into the staged user data, Cancel writes nothing.
//
// A stored password is never shown: the password boxes start empty, and
// left empty they keep the stored hash.
class CUserRegistrationDlg : public CSubDialog
{
    Q_OBJECT

public:
    static constexpr int kCameraPages = 4;
    static constexpr int kCamerasPerPage = 16;
    static constexpr int kLogoffEntries = 11;
    using HiddenCameras = std::array<unsigned, kCameraPages>;

    explicit CUserRegistrationDlg(QWidget* parent = nullptr);
    ~CUserRegistrationDlg() override;

    // Shows the fields and runs the dialog; Accepted when the record was written.
    int DoModal();

    // Accounts that are never deleted: "administrator" stays an administrator,
    // "default" a user whose password the dialog does not change.
    static bool IsProtectedAccount(const QString& userId);

    // What a password of the Administrators group needs: this many
    // characters, of more than one kind (letters, digits, others).
    static constexpr int kAdministratorPasswordLength = 10;
    enum class PasswordFault { None, TooShort, OneKind };
    static PasswordFault AdministratorPasswordFault(const QString& password);

    // The stored forms: four words of sixteen cameras, word 0 first, each
    // "%04x". A text shorter than sixteen characters hides no camera.
    static HiddenCameras ParseHiddenCameras(const QString& text);
    static QString HiddenCamerasText(const HiddenCameras& words);

    int m_nEditFlag = 0;  // 1: editing an existing account
    QString m_strUserName;
    QString m_strMemo;
    int m_nGroup = 0;  // 0 administrator, 1 user
    int m_nCamPage = 0;
    unsigned m_nPermission = 0;
    HiddenCameras m_nHiddenCam{};
    int m_nLogoff = 0;

private:
    void OnInitDialog();
    void OnApply() override;
    // The locks of a protected account, for the name as it stands.
    void ProtectAccount(const QString& name);
    void ApplyGroup(int group);
    void SelectCameraPage(int page);
    // The boxes of the page on display into its word.
    void FoldCameraPage();
    void ShowCameraPage();
    void HideForCameraCount(uint32_t cameras);
    void Tell(const QString& text);

    std::unique_ptr<Ui::CUserRegistrationDlg> ui;
    std::array<QCheckBox*, kCamerasPerPage> m_CamBoxes{};
    std::array<QPushButton*, kCameraPages> m_CamPageButtons{};
    std::array<QCheckBox*, 9> m_PermissionBoxes{};
    SettingAdapter m_Permissions;
    QString m_strProtected;  // the protected account the name names; empty when none
};
