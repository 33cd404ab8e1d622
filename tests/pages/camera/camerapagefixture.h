#pragma once

#include "basefixture.h"
#include "fakehost.h"

#include "app/configapp.h"
#include "app/hostmessage.h"

#include <QWidget>
#include <memory>

// A recorder with 16 cameras on boards of 4, 16 sensors and 16 controls, a
// host window that records what it is sent, and open databases.
class CameraPageFixture : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        OpenDatabases();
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
        BaseFixture::TearDown();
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

    // A value in force, as the recorder last applied it.
    void Preset(const char* code, int camera, const QString& value)
    {
        CConfigDatabase& db = GetConfigApp().m_ConfigDB;
        ASSERT_TRUE(db.SaveModData(QLatin1String(code), camera, value, QStringLiteral("\x01")));
        ASSERT_TRUE(db.AppayAll());
    }

    // The staged or current value, "<none>" when nothing is stored.
    QString Stored(const char* code, int camera)
    {
        QString value;
        return GetConfigApp().m_ConfigDB.GetModData(QLatin1String(code), camera, value) ? value
                                                                                        : QStringLiteral("<none>");
    }

    FakeHost host;
    std::unique_ptr<QWidget> parent;
};
