# shellcheck shell=bash
# A folder built once per key and kept, for build.sh's cross prefix. Source it.
#   dir=$(vt_cached_dir ROOT KEY BUILDER [ARG...])
# prints ROOT/KEY, after running `BUILDER WORK ARG...` when that folder is missing. BUILDER
# fills WORK/stage (and may use the rest of WORK as scratch); only when it succeeds is
# WORK/stage renamed to ROOT/KEY, in one step, so an interrupted or failed build is never
# taken for a finished one and leaves nothing under that name. WORK is removed on every
# path, an interruption included (call it in a command substitution: it sets the subshell's
# exit trap). When another run finished the same key meanwhile, its folder is as good.
vt_cached_dir() {
  local root=$1 final=$1/$2 status=0
  shift 2
  if [ -d "$final" ]; then
    echo "$final"
    return 0
  fi
  mkdir -p "$root"
  VT_CACHE_WORK=$(mktemp -d "$root/.work.XXXXXX")
  trap 'rm -rf "$VT_CACHE_WORK"' EXIT
  trap 'exit 130' INT TERM
  mkdir "$VT_CACHE_WORK/stage"
  "$@" "$VT_CACHE_WORK" >&2 || status=$?
  if [ "$status" -eq 0 ]; then
    mv -T "$VT_CACHE_WORK/stage" "$final" 2>/dev/null || [ -d "$final" ] || status=$?
  fi
  rm -rf "$VT_CACHE_WORK"
  [ "$status" -eq 0 ] || return "$status"
  echo "$final"
}
