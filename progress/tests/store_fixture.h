// An image store in a test folder, with a helper that makes an image whose
// leaves all exist.
#pragma once

#include "testsupport/disk_store.h"

namespace progresstest {

using StoreTest = testsupport::DiskStoreTest;

} // namespace progresstest
