# Builds the UI text table from the translators' catalogues in assets/translations/ (one gettext .po
# file per language, English as the msgid) into a constant table in the build folder, so the program
# reads no catalogue at run time. The column order is the table's: Spanish, Portuguese, French, German.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VORNA_TRANSLATIONS_DIR ${PROJECT_SOURCE_DIR}/assets/translations)
set(VORNA_TRANSLATIONS ${VORNA_TRANSLATIONS_DIR}/es.po ${VORNA_TRANSLATIONS_DIR}/pt.po
                       ${VORNA_TRANSLATIONS_DIR}/fr.po ${VORNA_TRANSLATIONS_DIR}/de.po)
set(VORNA_TEXT_TABLE_SOURCE ${CMAKE_BINARY_DIR}/generated/text_table.cpp)
set(VORNA_TEXT_TABLE_HEADER ${CMAKE_BINARY_DIR}/generated/base/text_table_size.h)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/base)

add_custom_command(
  OUTPUT ${VORNA_TEXT_TABLE_SOURCE} ${VORNA_TEXT_TABLE_HEADER}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/text_table.py
          ${VORNA_TEXT_TABLE_SOURCE} ${VORNA_TEXT_TABLE_HEADER} ${VORNA_TRANSLATIONS}
  DEPENDS ${VORNA_TRANSLATIONS} ${PROJECT_SOURCE_DIR}/cmake/text_table.py
  COMMENT "Building the UI text table from the translations"
  VERBATIM)
add_custom_target(vorna_texts DEPENDS ${VORNA_TEXT_TABLE_SOURCE} ${VORNA_TEXT_TABLE_HEADER})
add_dependencies(vorna_core vorna_texts)
target_sources(vorna_core PRIVATE ${VORNA_TEXT_TABLE_SOURCE})
# tr.h includes the generated row count, so everything that includes it sees the build folder.
target_include_directories(vorna_core PUBLIC ${CMAKE_BINARY_DIR}/generated)
