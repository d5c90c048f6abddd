# Installs the page's npm packages (npm ci) when node_modules is missing or older than the lock
# file. Run with -DWEB_DIR=<web source folder> -DNPM=<npm program>.
set(hidden "${WEB_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${hidden}" OR "${WEB_DIR}/package-lock.json" IS_NEWER_THAN "${hidden}")
  message(STATUS "web: npm ci")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "web: npm ci failed (${rc}); the page needs its npm packages")
  endif()
  file(TOUCH "${hidden}")
endif()
