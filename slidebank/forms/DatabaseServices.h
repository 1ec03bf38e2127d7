// What every database window hands its database object: the program's one
// signature utility for re-signing, the program's message box, and the
// common settings file ZQ.INI, whose "Database" section may hold the
// "Default Password" setting.
#pragma once

#include "core/db/database_comp.h"

namespace slidebank {
class TCryptUtility;
}

// The program's one signature utility, made at start-up and never replaced.
extern slidebank::TCryptUtility* CryptUtility;

slidebank::db::DatabaseComp::Services DatabaseServices();
