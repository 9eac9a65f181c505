/*
 * Reports failure without touching a member, so the constructor's zeros stay.
 */
#include "ConfigFile.h"

bool CConfigFile::ReadFile()
{
    return false;
}
