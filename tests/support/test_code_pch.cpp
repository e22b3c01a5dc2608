// Carries the test programs' precompiled header (test_code_pch.h).
