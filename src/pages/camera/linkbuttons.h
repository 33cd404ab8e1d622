#pragma once

#include <array>
#include <cstdint>

class CxSkinButton;
class QGridLayout;
class QWidget;

// The toggle buttons of a link panel, one per sensor input or control output,
// read and written as a bit mask. Buttons past what the recorder has are
// hidden and their bits dropped.
class CLinkButtons
{
public:
    static constexpr int kButtons = 16;

    // Makes the buttons on panel, eight a row; `available` of them exist on this recorder.
    QGridLayout* Create(QWidget* panel, int available);

    // Button k is on exactly when bit k is set.
    void SetMask(uint32_t mask);
    uint32_t GetMask() const;

    CxSkinButton* Button(int k) const { return m_pButtons.at(k); }

private:
    std::array<CxSkinButton*, kButtons> m_pButtons{};
    int m_nAvailable = 0;
};
