// SPDX-License-Identifier: GPL-2.0-or-later
// Temporary files and folders that a process of ours left behind when it was
// killed outright (SIGKILL, a crash, a power loss), where no clean-up ran.
// Each carries its process's id in its name; a later process removes those
// whose process is gone, only of its own names and only its user's.
#pragma once

#include <string>

// The process id as it goes into such a name.
std::string processIdTag();

// Removes from folder each entry whose name idOf takes for one of its own
// (the id of the process that made it, or -1 for a name that is not), whose
// process is gone and that belongs to this user: a file removed, a folder
// removed with what it holds. Each folder is swept once per process and
// kind of name (idOf); nothing is said when an entry cannot be removed.
void reclaimLeftovers(const std::string& folder, long (*idOf)(const std::string& name));

// The id in a name made of prefix, the id, then separator and six letters
// or digits (as mkstemp and mkdtemp fill "XXXXXX"); -1 when it is not such a
// name.
long processIdIn(const std::string& name, const std::string& prefix, char separator);
