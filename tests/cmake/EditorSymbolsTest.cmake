# Run with -P by CTest: the editor program holds none of the members that only tests call. The platform
# libraries' fakes also serve the program (the simulated controller runs on the scripted MIDI fake, and a
# display that is no X server gets the recording splash), so their classes are linked in; what only a test
# calls must not come along with them.
#   -DQZ_PROGRAM=<the editor> -DQZ_NM=<nm>

execute_process(COMMAND "${QZ_NM}" -C --defined-only "${QZ_PROGRAM}"
                RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${QZ_NM} could not read ${QZ_PROGRAM}:\n${errors}")
endif()

# What the program itself uses of the same classes: without these the list was not read.
foreach(used "QZ::Platform::SimulatedMidiSystem::SendLong" "QZ::Platform::FakeMidiSystem::InjectLong"
             "QZ::Platform::MakeFakeSplashScreen")
  string(FIND "${symbols}" "${used}(" at)
  if(at EQUAL -1)
    message(SEND_ERROR "the program has no ${used}: the symbol list is not the program's")
  endif()
endforeach()

# What runs without a call: the record of the signals ignored at the start sits in .preinit_array, which the
# link must keep although nothing refers to it.
string(FIND "${symbols}" "::kRecordSignalsIgnoredAtStart" at)
if(at EQUAL -1)
  message(SEND_ERROR "the link dropped the start-up record of ignored signals")
endif()

# Members only tests call: the splash log they read, the MIDI fake's scripting, the simulated controller's
# holds.
foreach(testOnly "QZ::Platform::FakeSplashLog::" "QZ::Platform::FakeMidiSystem::FailNext("
                 "QZ::Platform::FakeMidiSystem::GetSent(" "QZ::Platform::FakeMidiSystem::SetNameReadFails("
                 "QZ::Platform::SimulatedMidiSystem::HoldAnswers("
                 "QZ::Platform::SimulatedMidiSystem::WaitForKeptAnswers(")
  string(FIND "${symbols}" "${testOnly}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "the program holds ${testOnly}, which only tests call")
  endif()
endforeach()
