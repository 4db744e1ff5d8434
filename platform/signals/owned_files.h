// What this run owns on disk and an ending signal removes: the scratch file while it is the
// run's, and the screen's temporary while it has a name. Kept where a signal handler reads it;
// every function here is async-signal-safe, and each change is fenced so that a handler never
// sees half of one.
#pragma once

// Whether NAME leads, without a link, to the file HANDLE is open on.
bool owned_files_name_leads_to(const char* name, int handle);

// The scratch file NAME, open on HANDLE, is this run's from now; false (and nothing kept) when
// NAME does not fit.
bool owned_files_keep_scratch(const char* name, int handle);
// Removes the scratch file if NAME is the one kept and still leads to it; it is no longer kept.
void owned_files_remove_scratch(const char* name);
// The screen's temporary has the name PATH from now, until it is dropped (renamed or removed).
bool owned_files_keep_temporary(const char* path);
void owned_files_drop_temporary();

// From a signal handler: removes what this run owns. Later calls find nothing left to do.
void owned_files_remove_all();
