# The program's version texts: the one source of the version block embedded in the Linux programs
# and of the VERSIONINFO resource of the Windows program. One translation, language 0x0405 with
# code page 1250, under the key "040504E2" (the resource itself is in that language too); each
# entry is "name|value". Both version texts have the form of the resource's version numbers.
set(ZUV_VERSION_KEY 040504E2)
set(ZUV_VERSION_ENTRIES
  "CompanyName|KOR s.r.o."
  "FileDescription|Zuvraview – prohlížeč záznamů včelích vah"
  "FileVersion|${PROJECT_VERSION}.0"
  "InternalName|Zuvraview"
  "LegalCopyright|Copyright (C) KOR s.r.o."
  "LegalTradeMarks|Zuvrana"
  "OriginalFilename|zuvraview${CMAKE_EXECUTABLE_SUFFIX}"
  "ProductName|Zuvraview"
  "ProductVersion|${PROJECT_VERSION}.0"
  "Comments|Zobrazí záznam včelí váhy ve webovém prohlížeči.")
# korzuv.exe: the same texts but its own description and file names.
set(ZUV_KORZUV_VERSION_ENTRIES
  "FileDescription|korzuv – záznamy včelích vah z příkazové řádky"
  "InternalName|korzuv"
  "OriginalFilename|korzuv${CMAKE_EXECUTABLE_SUFFIX}"
  "Comments|Prověří záznam a vypíše z něj to, co posílá Zuvraview.")
string(SUBSTRING ${ZUV_VERSION_KEY} 0 4 ZUV_VERSION_LANGUAGE)
string(SUBSTRING ${ZUV_VERSION_KEY} 4 4 ZUV_VERSION_CODEPAGE)
set(ZUV_VERSION_CPP_ENTRIES "")
foreach(entry IN LISTS ZUV_VERSION_ENTRIES)
  if(NOT entry MATCHES "^([A-Za-z]+)\\|([^\"\\\\]*)$")
    message(FATAL_ERROR "A version text must be name|value without quotes or backslashes: ${entry}")
  endif()
  set(ZUV_VERSION_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  string(APPEND ZUV_VERSION_CPP_ENTRIES "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
endforeach()
