// A QCoreApplication for the whole of a test program that needs an event loop but no window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace qinglan::test_support {

class QtCoreApp : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "qinglan";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

}  // namespace qinglan::test_support

// One per test program: the application lives from before the first test to after the last.
#define QINGLAN_QT_CORE_APP_FOR_TESTS \
  [[maybe_unused]] const auto* const kQtCoreApp = \
      ::testing::AddGlobalTestEnvironment(new ::qinglan::test_support::QtCoreApp)
