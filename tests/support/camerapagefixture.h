#pragma once

#include "settingsfixture.h"
#include "fakehost.h"

#include "app/configapp.h"
#include "app/hostmessage.h"

#include <QWidget>
#include <memory>

// A recorder with 16 cameras on boards of 4, 16 sensors and 16 controls, a
// host window that records what it is sent, and open databases.
class CameraPageFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.boardKind = 3;
        hw.cameraCount = 16;
        hw.camerasPerBoard = 4;
        hw.sensorCount = 16;
        hw.controlCount = 16;
        GetConfigApp().m_pDvrWnd = &host;
    }

    void TearDown() override
    {
        parent.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    // Makes a panel the way its page does: over a placeholder of a parent widget.
    template <typename Panel>
    Panel* MakePanel()
    {
        parent = std::make_unique<QWidget>();
        parent->resize(760, 200);
        auto* frame = new QWidget(parent.get());
        frame->setGeometry(0, 0, 760, 200);
        auto* panel = new Panel;
        EXPECT_TRUE(panel->CreateGenericChildDialog(parent.get(), frame));
        parent->show();
        return panel;
    }

    FakeHost host;
    std::unique_ptr<QWidget> parent;
};
