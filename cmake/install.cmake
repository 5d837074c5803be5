# Installs the public headers under include/latfft/, the libraries, the two
# programs, a CMake package (find_package(latfft CONFIG) with the targets
# latfft::alloc, latfft::fft, latfft::lattice and latfft::common, and the
# component mpi with latfft::mpi when MPI is found) and a
# pkg-config file, and latfft-selftest, which checks the installed build's bits.
include(CMakePackageConfigHelpers)

set(latfft_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/latfft)

install(TARGETS latfft_common latfft_alloc latfft_fft latfft_lattice latfft_flags
  EXPORT latfft-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS fftdemo latticegf latfft-selftest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers only; the detail headers stay in the source tree.
install(FILES common/complex.hpp common/console.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft/common)
install(FILES alloc/alloc.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft/alloc)
install(FILES fft/fft.hpp fft/workspace.hpp fft/real_fft.hpp fft/nd.hpp fft/limits.hpp
  fft/trig.hpp fft/trig_detail.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft/fft)
install(FILES lattice/lattice.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft/lattice)
install(FILES ${PROJECT_BINARY_DIR}/generated/latfft/version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft)

install(EXPORT latfft-targets NAMESPACE latfft:: DESTINATION ${latfft_config_dir})
configure_package_config_file(cmake/latfftConfig.cmake.in
  ${PROJECT_BINARY_DIR}/latfftConfig.cmake INSTALL_DESTINATION ${latfft_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/latfftConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/latfftConfig.cmake
  ${PROJECT_BINARY_DIR}/latfftConfigVersion.cmake DESTINATION ${latfft_config_dir})

configure_file(cmake/latfft.pc.in ${PROJECT_BINARY_DIR}/latfft.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/latfft.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# latfft::mpi, when MPI was found: its own export set, which the package
# config loads when the consumer finds MPI too (find_package(latfft
# COMPONENTS mpi) requires it), and pkg-config's latfft-mpi.
if(TARGET latfft_mpi)
  install(TARGETS latfft_mpi EXPORT latfft-mpi-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES mpi/fft_mpi.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/latfft/mpi)
  install(EXPORT latfft-mpi-targets NAMESPACE latfft:: DESTINATION ${latfft_config_dir})
  configure_file(cmake/latfft-mpi.pc.in ${PROJECT_BINARY_DIR}/latfft-mpi.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/latfft-mpi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
