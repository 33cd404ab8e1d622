#pragma once

#include "griddriver.h"
#include "settingsfixture.h"

#include <QTest>
#include <memory>

// One setup page on its own, at the size the main dialog gives its pages,
// over the settings fixture's stores.
template <typename Page>
class PageFixture : public SettingsFixture
{
protected:
    void TearDown() override
    {
        page.reset();
        GridDriver::Settle();
        SettingsFixture::TearDown();
    }

    // Makes the page, as the main dialog does, and shows it. Opening again
    // makes a new page that reads the stores afresh.
    void Open()
    {
        page = std::make_unique<Page>(nullptr);
        page->Create();
        page->resize(790, 640);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    template <typename T>
    T* Child(const char* name) const
    {
        return page->template findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<Page> page;
};
