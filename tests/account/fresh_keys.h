// A key store made afresh for this user's folders, as a new run of a front end makes one: for a
// test that opens or saves a password the way the next run of a program would.
#pragma once

#include "account/key_store.h"

namespace qinglan::test_support {

// Stands for a KeyStore& for the length of one call: ReadPassword("bob", FreshKeys()).
class FreshKeys {
 public:
  FreshKeys() : store_(DefaultKeyStoreOptions()) {}
  operator KeyStore&() { return store_; }  // NOLINT: stands in where a store is asked for

 private:
  KeyStore store_;
};

}  // namespace qinglan::test_support
