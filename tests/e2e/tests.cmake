# End-to-end checks of the listing and the signal against independent tools (tzxlist,
# audio2tape and tapeconv from fuse-emulator-utils, and sox). They fail when the tools are
# missing: `bash scripts/setup.sh` installs them.
file(GLOB zarvel_e2e_tapes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.tzx
     ${CMAKE_SOURCE_DIR}/examples/*.cdt)
if(IS_DIRECTORY "${ZARVEL_SHARED_TAPES}")
  file(GLOB zarvel_shared_tapes CONFIGURE_DEPENDS ${ZARVEL_SHARED_TAPES}/*.tzx
       ${ZARVEL_SHARED_TAPES}/*.cdt)
  list(APPEND zarvel_e2e_tapes ${zarvel_shared_tapes})
endif()

# A tape built here for the case no shared tape has: turbo blocks with ROM timings that end
# in their own pause.
add_executable(zarvel_make_turbo_tape ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_turbo_tape.cc
               ${CMAKE_CURRENT_SOURCE_DIR}/support/tape_builder.cc)
target_include_directories(zarvel_make_turbo_tape PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zarvel_make_turbo_tape PRIVATE zarvel_core)
target_compile_definitions(zarvel_make_turbo_tape PRIVATE ZARVEL_SHARED_TAPES="${ZARVEL_SHARED_TAPES}")
set(zarvel_turbo_tape ${CMAKE_CURRENT_BINARY_DIR}/turbo_rom_timings.tzx)
add_custom_command(OUTPUT ${zarvel_turbo_tape} COMMAND zarvel_make_turbo_tape ${zarvel_turbo_tape}
                   DEPENDS zarvel_make_turbo_tape)
add_custom_target(zarvel_turbo_tape ALL DEPENDS ${zarvel_turbo_tape})

add_test(NAME e2e.listing_crosscheck
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/listing_crosscheck.sh $<TARGET_FILE:zarvel>
                 ${zarvel_e2e_tapes})

# The flow tapes: a program whose pilots the tape's flow builds (a loop, a called sequence).
add_executable(zarvel_make_flow_tapes ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_flow_tapes.cc
               ${CMAKE_CURRENT_SOURCE_DIR}/support/tape_builder.cc)
target_include_directories(zarvel_make_flow_tapes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zarvel_make_flow_tapes PRIVATE zarvel_core)
target_compile_definitions(zarvel_make_flow_tapes PRIVATE ZARVEL_SHARED_TAPES="${ZARVEL_SHARED_TAPES}")
set(zarvel_flow_tapes ${CMAKE_CURRENT_BINARY_DIR}/loop_pilot.tzx
    ${CMAKE_CURRENT_BINARY_DIR}/called_pilot.tzx)
set(zarvel_flow_program ${CMAKE_CURRENT_BINARY_DIR}/flow_program.tzx)
add_custom_command(OUTPUT ${zarvel_flow_tapes} ${zarvel_flow_program}
                   COMMAND zarvel_make_flow_tapes ${CMAKE_CURRENT_BINARY_DIR}
                   DEPENDS zarvel_make_flow_tapes)
add_custom_target(zarvel_flow_tapes ALL DEPENDS ${zarvel_flow_tapes} ${zarvel_flow_program})
foreach(tape ${zarvel_flow_tapes})
  get_filename_component(tape_name ${tape} NAME)
  add_test(NAME e2e.signal_roundtrip.follow_flow.${tape_name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signal_roundtrip.sh $<TARGET_FILE:zarvel>
                   ${tape} --follow-flow ${zarvel_flow_program})
  set_tests_properties(e2e.signal_roundtrip.follow_flow.${tape_name} PROPERTIES TIMEOUT 600)
endforeach()

# The WAV streamed to a pipe reads in sox as the file does: the examples and two real tapes.
set(zarvel_pipe_tapes ${CMAKE_SOURCE_DIR}/examples/hello.tzx ${CMAKE_SOURCE_DIR}/examples/hello.cdt)
foreach(tape_name dizzy.cdt rana_rama.tzx)
  if(EXISTS "${ZARVEL_SHARED_TAPES}/${tape_name}")
    list(APPEND zarvel_pipe_tapes ${ZARVEL_SHARED_TAPES}/${tape_name})
  endif()
endforeach()
add_test(NAME e2e.pipe_into_sox
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/pipe_into_sox.sh $<TARGET_FILE:zarvel>
                 ${zarvel_pipe_tapes})

# One test per tape, so they run side by side; a tape that is no fair case for the decoder is
# skipped with the reason (exit status 77). ZARVEL_ROUNDTRIP_MAX_SECONDS in the environment
# sets the longest signal tried (default 300 s; 0 for every tape).
foreach(tape ${zarvel_e2e_tapes} ${zarvel_turbo_tape})
  get_filename_component(tape_name ${tape} NAME)
  add_test(NAME e2e.signal_roundtrip.${tape_name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signal_roundtrip.sh $<TARGET_FILE:zarvel>
                   ${tape})
  set_tests_properties(e2e.signal_roundtrip.${tape_name} PROPERTIES SKIP_RETURN_CODE 77
                       TIMEOUT 1800)
endforeach()

# Loading on an emulated 48K Spectrum (Fuse with the free OpenSE ROM, the ROM's own loader):
# zarvel's WAV of each tape must load to the same screen as the TZX file itself. The tapes are
# those that load under that ROM; the others need the Sinclair ROM, which Debian does not have.
# The example must also show its text, and its WAV with one data edge taken out must fail.
set(zarvel_spectrum_load ${CMAKE_CURRENT_SOURCE_DIR}/e2e/spectrum_load.py)
add_test(NAME e2e.spectrum_load.hello.tzx
         COMMAND python3 ${zarvel_spectrum_load} $<TARGET_FILE:zarvel>
                 ${CMAKE_SOURCE_DIR}/examples/hello.tzx --expect-text "HELLO FROM ZARVEL")
add_test(NAME e2e.spectrum_load.hello.tzx.one_edge_removed
         COMMAND python3 ${zarvel_spectrum_load} $<TARGET_FILE:zarvel>
                 ${CMAKE_SOURCE_DIR}/examples/hello.tzx --remove-data-edge)
set(zarvel_spectrum_load_tests e2e.spectrum_load.hello.tzx
    e2e.spectrum_load.hello.tzx.one_edge_removed)
if(IS_DIRECTORY "${ZARVEL_SHARED_TAPES}")
  foreach(tape_name dibujos rotatrix colorprint48 lifeguard copiador_primi copiador_primi2
          explodingplanets rana_rama)
    add_test(NAME e2e.spectrum_load.${tape_name}.tzx
             COMMAND python3 ${zarvel_spectrum_load} $<TARGET_FILE:zarvel>
                     ${ZARVEL_SHARED_TAPES}/${tape_name}.tzx)
    list(APPEND zarvel_spectrum_load_tests e2e.spectrum_load.${tape_name}.tzx)
  endforeach()
endif()
set_tests_properties(${zarvel_spectrum_load_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800)

# One small program in other encodings: turbo blocks, pure tone + pulse sequence + pure data,
# the generalized data block, CSW recordings, a TAP file, CSW files and a PZX file. Each is
# checked against its standard-block form.
add_executable(zarvel_make_encoded_tapes ${CMAKE_CURRENT_SOURCE_DIR}/e2e/make_encoded_tapes.cc
               ${CMAKE_CURRENT_SOURCE_DIR}/support/tape_builder.cc)
target_include_directories(zarvel_make_encoded_tapes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zarvel_make_encoded_tapes PRIVATE zarvel_core)
target_compile_definitions(zarvel_make_encoded_tapes PRIVATE
                           ZARVEL_SHARED_TAPES="${ZARVEL_SHARED_TAPES}")
set(zarvel_encoded_dir ${CMAKE_CURRENT_BINARY_DIR}/encoded)
set(zarvel_encoded_names encoded_turbo.tzx encoded_pure.tzx encoded_generalized.tzx
    encoded_csw_rle_3500000.tzx encoded_csw_rle_44100.tzx encoded_csw_zrle_22050.tzx
    encoded_program.tap encoded_program_v1.csw encoded_program_v2.csw encoded_program.pzx)
set(zarvel_encoded_tapes ${zarvel_encoded_dir}/encoded_standard.tzx)
foreach(name ${zarvel_encoded_names})
  list(APPEND zarvel_encoded_tapes ${zarvel_encoded_dir}/${name})
endforeach()
add_custom_command(OUTPUT ${zarvel_encoded_tapes}
                   COMMAND zarvel_make_encoded_tapes ${zarvel_encoded_dir}
                   DEPENDS zarvel_make_encoded_tapes)
add_custom_target(zarvel_encoded_tapes ALL DEPENDS ${zarvel_encoded_tapes})
foreach(name ${zarvel_encoded_names})
  add_test(NAME e2e.signal_roundtrip.${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signal_roundtrip.sh $<TARGET_FILE:zarvel>
                   ${zarvel_encoded_dir}/${name} ${zarvel_encoded_dir}/encoded_standard.tzx)
  set_tests_properties(e2e.signal_roundtrip.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endforeach()

# Loading on an emulated Amstrad CPC 464 (MAME's cpc464 with the machine's ROM from
# ZARVEL_SHARED_ROMS; the firmware's loader and the tapes' own): zarvel's WAV of each bootable
# CPC tape must load to the same screen and RAM as a reference run of the same tape. The
# reference is MAME reading the CDT file itself, except where noted. Tapes of several minutes
# carry the label cpc_long (`ctest -LE cpc_long` leaves them out); the short ones come first.
set(zarvel_cpc_load ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cpc_load.py)
function(zarvel_cpc_load_test name tape)
  cmake_parse_arguments(PARSE_ARGV 2 arg "LONG" "" "")
  add_test(NAME e2e.cpc_load.${name}
           COMMAND python3 ${zarvel_cpc_load} $<TARGET_FILE:zarvel> ${tape} --rompath
                   ${ZARVEL_SHARED_ROMS} ${arg_UNPARSED_ARGUMENTS})
  set_tests_properties(e2e.cpc_load.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  if(arg_LONG)
    set_tests_properties(e2e.cpc_load.${name} PROPERTIES TIMEOUT 2400 LABELS cpc_long)
  endif()
endfunction()

zarvel_cpc_load_test(hello.cdt ${CMAKE_SOURCE_DIR}/examples/hello.cdt)
# 50 ms of silence in a data block must make the load fail.
zarvel_cpc_load_test(hello.cdt.data_silenced ${CMAKE_SOURCE_DIR}/examples/hello.cdt
                     --silence-data)
get_filename_component(zarvel_shared_dir "${ZARVEL_SHARED_TAPES}" DIRECTORY)
set(zarvel_cpc_tapes ${zarvel_shared_dir}/tapes)
set(zarvel_cpc_extended ${zarvel_shared_dir}/tapes-extended)
if(IS_DIRECTORY "${zarvel_cpc_tapes}" AND IS_DIRECTORY "${zarvel_cpc_extended}")
  zarvel_cpc_load_test(cpcrogue.cdt ${zarvel_cpc_tapes}/cpcrogue.cdt)
  # Its last block has no pause, so the WAV's last pulse is ended by the closing edge alone: the
  # loader reads the last bit from it, and fails without it. Read 0.5 s after the loader stops
  # the motor: from then on the game's demo plays with teams drawn at random, and a second later
  # hundreds of bytes and the team names differ between two good loads (measured). At 0.5 s only
  # AD90-AD91 do (09 05 from the CDT, 08 04 from the WAV).
  zarvel_cpc_load_test(gazza2.cdt ${zarvel_cpc_extended}/gazza2.cdt --capture-at 0.5
                       --ignore AD90-AD91)
  zarvel_cpc_load_test(gazza2.cdt.last_pulse_open ${zarvel_cpc_extended}/gazza2.cdt
                       --capture-at 0.5 --ignore AD90-AD91 --open-last-pulse)
  zarvel_cpc_load_test(frank_bruno.cdt ${zarvel_cpc_extended}/frank_bruno.cdt LONG)
  zarvel_cpc_load_test(dizzy.cdt ${zarvel_cpc_tapes}/dizzy.cdt LONG)
  zarvel_cpc_load_test(adidas_tiebreak.cdt ${zarvel_cpc_extended}/adidas_tiebreak.cdt LONG)
  zarvel_cpc_load_test(deflektor.cdt ${zarvel_cpc_extended}/deflektor.cdt LONG)
  zarvel_cpc_load_test(rpg_loader.cdt ${zarvel_cpc_tapes}/rpg_loader.cdt LONG)
  zarvel_cpc_load_test(dcastles.cdt ${zarvel_cpc_tapes}/dcastles.cdt LONG)
  # The game's byte at 5318 differs between two good loads (2A from the WAV, 4A from the CDT,
  # measured).
  zarvel_cpc_load_test(light_corridor.cdt ${zarvel_cpc_extended}/light_corridor.cdt
                       --ignore 5318 LONG)
  # Its title screen animates: a table at 7C8B-7D17 and the byte at 0043 differ by one here and
  # there between two good loads, and a colour change in the border (16 pixels of line 31) lands
  # elsewhere (measured; the program runs at another point of the frame).
  zarvel_cpc_load_test(zynaps.cdt ${zarvel_cpc_tapes}/zynaps.cdt --ignore 0043 --ignore 7C8B-7D17
                       --ignore-pixels 40-55,31-31 LONG)
  # 3474 (04 from the CDT, 03 from the WAV) and FFAF-FFBA, screen memory outside the picture
  # (AA B7 BA .. from the CDT, 00 00 AA .. from the WAV), differ between two good loads
  # (measured).
  zarvel_cpc_load_test(flying_shark.cdt ${zarvel_cpc_extended}/flying_shark.cdt --ignore 3474
                       --ignore FFAF-FFBA LONG)
  # MAME's CDT reader fails these two (both reset to BASIC: their loaders need the level after
  # a pause high, and MAME's reading starts the next block low), so the reference is
  # tape2wav's WAV of them.
  # mask_12jeux holds more games after the first, which is all that RUN" loads. Read at its
  # title: space there shows a credits screen across which a sprite moves differently in each
  # load (measured). At the title only F127, a byte of screen memory outside the picture,
  # differs (measured).
  zarvel_cpc_load_test(mask_12jeux.cdt ${zarvel_cpc_extended}/mask_12jeux.cdt
                       --reference tape2wav --min-played 0.3 --ignore F127 LONG)
  zarvel_cpc_load_test(enterprise.cdt ${zarvel_cpc_extended}/enterprise.cdt
                       --reference tape2wav LONG)
  # spherical waits at a screen of keys for space, then loads its game; blocks 13-30 are its
  # levels, loaded as play reaches them. At its menu 00E8-00E9 differ between two good loads
  # (8C8F from the WAV, AE8E from the CDT, measured): a number its menu keeps changing.
  zarvel_cpc_load_test(spherical.cdt ${zarvel_cpc_extended}/spherical.cdt --presses 1
                       --min-played 0.4 --ignore 00E8-00E9 LONG)
endif()
