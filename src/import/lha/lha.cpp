extern "C" int LHA(const char*, char*, int) { return -1; }
