# Sourced by the test runners and the screen scripts: puts the folder of the
# python3 interpreter itself first on PATH. A version manager's shim (pyenv's
# is a chain of shell scripts) costs seconds a call on a loaded machine, and
# the screen scripts read each screenshot through python3, many times a
# minute: with the shim their polls and bounds were spent starting python.
if py_exe=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) && [ -x "$py_exe" ]; then
  py_dir=$(dirname "$py_exe")
  # python3 must be in that folder under that name for the shortcut to hold.
  if [ -x "$py_dir/python3" ]; then
    case ":$PATH:" in
      ":$py_dir:"*) ;;
      *) export PATH="$py_dir:$PATH" ;;
    esac
  fi
  unset py_dir
fi
unset py_exe
