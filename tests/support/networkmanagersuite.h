#pragma once

#include "mocknetworkmanager.h"

#include <QString>
#include <gtest/gtest.h>

// A fixture over Base whose tests share one mock NetworkManager, started once
// for the suite as it takes a while. Each test starts on an empty machine, or
// is skipped with the reason where the mock cannot run; a derived SetUp calls
// this one first and returns when IsSkipped().
template <typename Base>
class NetworkManagerSuite : public Base
{
protected:
    static void SetUpTestSuite()
    {
        mock = new MockNetworkManager;
        why = mock->Start();
    }
    static void TearDownTestSuite()
    {
        delete mock;
        mock = nullptr;
    }
    void SetUp() override
    {
        if (!why.isEmpty())
            GTEST_SKIP() << "NetworkManager cannot be played here: " << why.toStdString();
        Base::SetUp();
        mock->Reset();
    }

    static inline MockNetworkManager* mock = nullptr;
    static inline QString why;
};
