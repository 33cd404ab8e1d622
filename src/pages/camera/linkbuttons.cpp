/*
 * Builds 16 skinned toggle buttons, eight to a row, and converts their on/off states to and from a
 * bit mask in which bit k is button k. Create must run before SetMask or GetMask, because both use
 * the stored button pointers and the available count that Create sets.
 */
#include "pages/camera/linkbuttons.h"

#include "app/configapp.h"
#include "setupwnd/xskinbutton.h"
#include "store/framebudget.h"

#include <QGridLayout>

#include <algorithm>

namespace {

constexpr int kPerRow = 8;
constexpr QSize kButtonSize(38, 22);

} // namespace

QGridLayout* CLinkButtons::Create(QWidget* panel, int available)
{
    CConfigApp& app = GetConfigApp();
    const tagHwInfo& hw = app.m_HwInfo;
    // Keeps the count within 0 to 16, so no bit above 15 is ever read or set.
    m_nAvailable = std::clamp(available, 0, kButtons);

    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    for (int k = 0; k < kButtons; ++k) {
        auto* button = new CxSkinButton(panel);
        button->m_strBaseDir = app.m_strBaseDir;
        button->SetSkinInfo(QString(), QString(), QStringLiteral("CommonDisplay"), QString::number(k + 1), 0xFFFFFF,
                            app.m_bmpSkin[CConfigApp::SkinNormal], app.m_bmpSkin[CConfigApp::SkinOver],
                            app.m_bmpSkin[CConfigApp::SkinDown], app.m_bmpSkin[CConfigApp::SkinDisabled],
                            app.m_bmpSkin[CConfigApp::SkinMask]);
        // A click flips the button's own enabled flag, and that flag is the state GetMask reads.
        QObject::connect(button, &CxSkinButton::clicked, button, [button] { button->SetEnableBtn(!button->GetEnable()); });
        // Hidden: past the available count, past 4 or 8 on recorders with that many cameras, or
        // every button on the IP server model.
        const bool hidden = k >= m_nAvailable || (hw.cameraCount == 4 && k >= 4) || (hw.cameraCount == 8 && k >= 8)
                            || hw.boardModel == BoardModel::kIpServer;
        button->setVisible(!hidden);
        button->setFixedSize(kButtonSize);
        grid->addWidget(button, k / kPerRow, k % kPerRow);
        m_pButtons[k] = button;
    }
    // Stretch after the last column keeps the buttons packed to the left.
    grid->setColumnStretch(kPerRow, 1);
    return grid;
}

void CLinkButtons::SetMask(uint32_t mask)
{
    for (int k = 0; k < kButtons; ++k)
        m_pButtons[k]->SetEnableBtn(k < m_nAvailable && (mask >> k) & 1u);
}

uint32_t CLinkButtons::GetMask() const
{
    uint32_t mask = 0;
    for (int k = 0; k < m_nAvailable; ++k)
        if (m_pButtons[k]->GetEnable())
            mask |= 1u << k;
    return mask;
}
