// Native build: the run's folder is its drive root; the host keeps the
// default profile, which lies below it.
#include "host/run_folder.h"

RunFolder::RunFolder(SimHost& host) : host_(host) {}

RunFolder::~RunFolder() {}
